// Renders the login screen and the dashboard under the offscreen platform to PNG files in
// the build folder (tests/screenshots/), so that a reviewer can look at them.
#include "shell_fixture.h"

#include "screens/sales/sales_invoice_page.h"
#include "screens/shell/login_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "screens/shell/startup_gate.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/publishing_drawer.h"
#include "widgets/server_config_dialog.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace ShellTest;

// Drives the client against a scripted server and writes PNG files of what its windows show. A
// test scripts the server's answers, saves its address, starts the root view, then types and
// clicks through the screens and hands each window to save(), whose empty return value fails the
// test. The server is declared before the Environment because locals are destroyed in reverse
// order, so the client shuts down first. Two pixels of the first test are compared with fixed
// colours; the other images only have to be written.
class ScreenshotTest : public QObject
{
    Q_OBJECT

    static QString save(QWidget *window, const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        // mkpath() also succeeds when the folder exists, so the tests can run in any order.
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        // grab() renders this widget and its children only, so a dialog, being a window of its
        // own, has to be passed in itself.
        const QImage image = window->grab().toImage();
        return image.save(path) ? path : QString();
    }

private slots:
    void loginAndDashboard()
    {
        TestSupport::ScriptedServer server; // outlives the client's connections
        Environment env;
        scriptLogin(server, QStringLiteral("admin"), {});
        scriptIdentity(server, QStringLiteral("مؤسسة تافولين للطباعة والنشر"));
        env.saveServer(server.apiBase());
        MyApp &app = env.startWith(&AppScreens::login);
        // A fixed size keeps the sampled pixel positions below repeatable.
        app.window()->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        auto *login = currentScreen<LoginPage>(app);
        TestSupport::typeText(login->userNameField(), QStringLiteral("admin"));
        TestSupport::typeText(login->passwordField(), QStringLiteral("secret"));
        const QString loginPng = save(app.window(), QStringLiteral("login.png"));
        QVERIFY(!loginPng.isEmpty());
        // The file is read back from disk, so the colour check covers the written PNG and not just
        // the picture in memory.
        const QImage loginImage(loginPng);
        QCOMPARE(loginImage.pixelColor(5, 5), QColor(0x66, 0x66, 0x66)); // grey page

        login->loginButton()->click();
        QTRY_VERIFY(currentScreen<PublishingDashboardPage>(app));
        // The dashboard being current does not mean it is laid out; the pause lets the event loop
        // do pending work before the grab.
        QTest::qWait(50);
        const QString dashboardPng = save(app.window(), QStringLiteral("dashboard.png"));
        QVERIFY(!dashboardPng.isEmpty());
        const QImage dashboardImage(dashboardPng);
        // For a 1280x800 image this is the point (640, 460).
        QCOMPARE(dashboardImage.pixelColor(dashboardImage.width() / 2, dashboardImage.height() / 2 + 60),
                 QColor(0x1E, 0x3A, 0x8A));

        auto *dashboard = currentScreen<PublishingDashboardPage>(app);
        dashboard->openDrawer();
        QTest::qWait(50); // the menu's list lays out and shows its scroll bar
        QVERIFY(!save(app.window(), QStringLiteral("dashboard_menu.png")).isEmpty());
        qInfo().noquote() << "screenshots in" << QFileInfo(loginPng).absolutePath();
    }

    // At a laptop's 1366x768: the login card with its messages, the server dialog, the
    // start-up error screen, and the side menu opened from the keyboard.
    void laptopScreen()
    {
        TestSupport::ScriptedServer server; // outlives the client's connections
        Environment env;
        // Login is answered with 500 and plain text instead of JSON, which keeps the login page up
        // with an error to show.
        server.script(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), 500,
                      QByteArrayLiteral("Internal server error while reading the user table"), "text/plain");
        env.saveServer(server.apiBase());
        MyApp &app = env.startWith(&AppScreens::login);
        app.window()->resize(1366, 728);
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        auto *login = currentScreen<LoginPage>(app);
        // Both fields are still empty here; the next picture shows how the form reacts to that.
        login->loginButton()->click();
        QVERIFY(!save(app.window(), QStringLiteral("login_checks.png")).isEmpty());
        TestSupport::typeText(login->userNameField(), QStringLiteral("admin"));
        TestSupport::typeText(login->passwordField(), QStringLiteral("secret"));
        login->loginButton()->click();
        QTRY_VERIFY(login->errorLabel()->isVisible());
        login->serverButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(!save(app.window(), QStringLiteral("login_failure.png")).isEmpty());

        login->serverButton()->click();
        auto *dialog = waitForDialog<ServerConfigDialog>();
        // waitForDialog() gives null after five seconds without a dialog, and the && then skips
        // the wait.
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        dialog->testButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(!save(dialog, QStringLiteral("server_dialog.png")).isEmpty());
        closeAllDialogs();

        // The old root view must go before the second start. The reference app is dangling from
        // here on, so the rest uses gateApp or env.app.
        env.app.reset();
        env.saveServer(unreachableApiBase());
        MyApp &gateApp = env.start();
        gateApp.window()->resize(1366, 728);
        auto *gate = currentScreen<StartupGate>(gateApp);
        // checkDone() alone would also accept a successful check. A failing connection may take
        // longer than the default five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(gate->checkDone() && gate->serverError(), 15000);
        QVERIFY(QTest::qWaitForWindowExposed(gateApp.window()));
        gate->retryButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(!save(gateApp.window(), QStringLiteral("server_error.png")).isEmpty());

        env.app->navigator()->replace(TestSupport::newScreen<SalesInvoicePage>(*env.app));
        auto *sales = currentScreen<SalesInvoicePage>(*env.app);
        sales->menuButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(!save(gateApp.window(), QStringLiteral("menu_button_focus.png")).isEmpty());
        sales->openDrawer();
        sales->drawer()->focusEntry(-1);
        QVERIFY(!save(gateApp.window(), QStringLiteral("menu_last_entry.png")).isEmpty());
    }
};

PUBLISHING_TEST(ScreenshotTest)
#include "screenshot_test.moc"
