#pragma once
// Helpers for the screen tests: a fresh root view per test, and finding the dialogs and
// notices that screens open.
#include "app/app_screens.h"
#include "app/my_app.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <functional>
#include <memory>

namespace ShellTest {

// The visible top-level dialog of type T opened last, or null.
template <typename T>
T *openDialog()
{
    T *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && !d->property("dismissedByTest").toBool()) found = d;
    }
    return found;
}

// Waits until a dialog of type T is open.
template <typename T>
T *waitForDialog(int timeoutMs = 5000)
{
    T *dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = openDialog<T>()) != nullptr; }, timeoutMs);
    return dialog;
}

// Closes every dialog still open (a failed test must not leave one for the next).
inline void closeAllDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) {
            d->done(QDialog::Accepted);
            d->deleteLater();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The current screen of the window, as type T (null when it is another type).
template <typename T>
T *currentScreen(MyApp &app)
{
    return app.navigator() ? qobject_cast<T *>(app.navigator()->current()) : nullptr;
}

// Makes the window the active one, as a user's click on it does, so that key presses
// reach its focused widget.
inline bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// A key press as the user makes it: delivered to the widget that has the focus.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Runs posted deletions so that screens removed from the stack are really gone.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace ShellTest

#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "screens/shell/login_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/file_logger.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/requests_under_way.h"
#include "support/screen_stores.h"
#include "support/scripted_server.h"
#include "support/typing.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

namespace ShellTest {

// The client sandboxed (TestSupport::ClientSandbox: preferences, secret store and user
// folders in a throwaway place) with its log on, and a fresh root view; the client starts
// as the program does (saved address and token loaded). The screen fixtures build on it
// (ScreenTest::Session); the shell's own tests use it with a scripted server.
class Environment : public TestSupport::ClientSandbox
{
public:
    Environment() { TestSupport::await(FileLogger::init()); }
    ~Environment()
    {
        // Let answers under way arrive and their connections close before the test's
        // server stops (it would otherwise wait for them).
        QTest::qWait(20);
        closeAllDialogs();
        app.reset();
        flushDeletes();
        // The sandbox then lets what the screens and stores left under way end, as in the
        // program after its window closed (the answers find their owners gone and must end
        // quietly), signs out, turns the log off and puts throwaway stores in place.
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    // A saved, confirmed server address, as a later run finds it.
    void saveServer(const QString &apiBase)
    {
        Preferences::instance().setString(QStringLiteral("server_url"), apiBase);
        Preferences::instance().setBool(QStringLiteral("server_url_configured"), true);
    }
    // Loads the saved address and token into the client and starts the root view with
    // the start gate, as main() does.
    MyApp &start()
    {
        TestSupport::await(ApiSession::init());
        app = std::make_unique<MyApp>();
        app->run();
        return *app;
    }
    // The root view with the screen `make` builds as its first screen (no start gate).
    MyApp &startWith(const std::function<QWidget *()> &make)
    {
        TestSupport::await(ApiSession::init());
        app = std::make_unique<MyApp>();
        app->openWindow(make());
        return *app;
    }
    QStringList logLines() const
    {
        QFile file(FileLogger::logFile().value_or(QString()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::unique_ptr<MyApp> app;
};

using TestSupport::json;
using TestSupport::scriptLogin;
using TestSupport::tokenFor;
using TestSupport::unreachableApiBase;

// Answers for the identity load after a login.
inline void scriptIdentity(TestSupport::ScriptedServer &server, const QString &companyName)
{
    server.script(QStringLiteral("GET"), QStringLiteral("/api/settings"), 200,
                  json(QJsonObject{{QStringLiteral("company_name"), companyName}}));
    server.script(QStringLiteral("GET"), QStringLiteral("/api/settings/logo"), 200,
                  json(QJsonObject{{QStringLiteral("logo"), QString()}}));
    server.script(QStringLiteral("GET"), QStringLiteral("/api/settings/config"), 200,
                  json(QJsonObject{{QStringLiteral("username"), QStringLiteral("admin")}}));
}

inline int countRequests(const TestSupport::ScriptedServer &server, const QString &method, const QString &path)
{
    int n = 0;
    for (const auto &r : server.requests())
        n += (r.method == method && r.path == path) ? 1 : 0;
    return n;
}

// The root view with the login screen first, against the server's saved address.
inline LoginPage *startAtLogin(Environment &env, const TestSupport::ScriptedServer &server)
{
    env.saveServer(server.apiBase());
    MyApp &app = env.startWith(&AppScreens::login);
    return currentScreen<LoginPage>(app);
}

inline void fillAndLogin(LoginPage *page, const QString &user, const QString &password)
{
    TestSupport::typeText(page->userNameField(), user);
    TestSupport::typeText(page->passwordField(), password);
    page->loginButton()->click();
}

// Logs in through the login screen and waits for the dashboard.
inline PublishingDashboardPage *loginToDashboard(Environment &env, TestSupport::ScriptedServer &server,
                                                 const QString &role, const QStringList &permissions)
{
    scriptLogin(server, role, permissions);
    scriptIdentity(server, QStringLiteral("دار النشر"));
    LoginPage *page = startAtLogin(env, server);
    fillAndLogin(page, QStringLiteral("admin"), QStringLiteral("pw"));
    PublishingDashboardPage *dashboard = nullptr;
    (void)QTest::qWaitFor([&] { return (dashboard = currentScreen<PublishingDashboardPage>(*env.app)) != nullptr; },
                          5000);
    // The configuration store's loads run on without waiting: let them finish, so that
    // the test does not end with a request under way.
    (void)QTest::qWaitFor(
        [&] {
            return countRequests(server, "GET", "/api/settings/config") >= 2
                   && countRequests(server, "GET", "/api/settings") >= 2;
        },
        5000);
    return dashboard;
}

} // namespace ShellTest
