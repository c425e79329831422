#pragma once
// What the screen tests share: the fixture family's base (Session, below) and readers of
// what a screen shows (the snack bar, table rows, dialogs).
#include "shell/shell_fixture.h"

#include "models/app_user.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/fault_proxy.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "utils/record_id.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <optional>

namespace ScreenTest {

// The notice on the window of `context` now ("" when none).
inline QString snackText(QWidget *context)
{
    SnackBar *bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

inline bool waitForSnack(QWidget *context, const QString &text, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return snackText(context) == text; }, timeoutMs);
}

// Clicks a widget where the user would: the widget found at that point of its window.
inline void clickThroughWindow(QWidget *target)
{
    QWidget *window = target->window();
    const QPoint pos = target->mapTo(window, target->rect().center());
    QWidget *hit = window->childAt(pos);
    QVERIFY2(hit, "nothing under the widget");
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, pos));
}

// The display texts of the first `columns` cells of a row.
inline QStringList rowTexts(const QAbstractItemModel *model, int row, int columns)
{
    QStringList cells;
    for (int c = 0; c < columns; ++c)
        cells << model->index(row, c).data().toString();
    return cells;
}

// The visible dialog with this object name, or null.
inline QDialog *dialogNamed(const QString &name)
{
    QDialog *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == name) found = d;
    return found;
}

inline QDialog *waitForDialogNamed(const QString &name, int timeoutMs = 10000)
{
    QDialog *d = nullptr;
    (void)QTest::qWaitFor([&] { return (d = dialogNamed(name)) != nullptr; }, timeoutMs);
    return d;
}

// The one fixture family of the screen tests. `Session` is the base of every screen fixture:
// the project's server started in-process (optionally behind a FaultProxy), the client
// sandboxed by ShellTest::Environment (preferences, secrets, folders and log in a throwaway
// place), a root view, a signed-in user, and the helpers that seed records through the
// business store and open screens. An area's fixture is a thin subclass that adds its own
// seeds and screens (AdminTest::Session, CatalogueTest::Fixture, KeysTest::World, ...); the
// sample records come from TestSupport::Records.
class Session
{
public:
    // Now: a blank first screen and the administrator signed in. Later: nothing started
    // yet; the subclass calls startWith (or startWithoutWindow) and signIn in its own order.
    enum class Start { Now, Later };
    // ThroughProxy: the client talks to the server through `proxy`, which spoils answers.
    enum class Route { Direct, ThroughProxy };

    explicit Session(Start start = Start::Now, Route route = Route::Direct)
    {
        if (route == Route::ThroughProxy) proxy.emplace(server.port());
        if (start == Start::Now) {
            startWith([] { return new QWidget; });
            signIn();
        }
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    static QString editorUsername() { return QStringLiteral("editor"); }
    static QString editorPassword() { return QStringLiteral("editor-password-1"); }

    // The address the client is given: the proxy's when there is one.
    QString apiBase() const { return proxy ? proxy->apiBase() : server.apiBase(); }

    // The address saved as a later run finds it, and the root view with the screen `make`
    // builds as its first screen.
    MyApp &startWith(const std::function<QWidget *()> &make)
    {
        env.saveServer(apiBase());
        app = &env.startWith(make);
        return *app;
    }
    // The client and the application started without a window (a screen opens it later).
    MyApp &startWithoutWindow()
    {
        env.saveServer(apiBase());
        TestSupport::await(ApiSession::init());
        env.app = std::make_unique<MyApp>();
        app = env.app.get();
        return *app;
    }
    // The root view with a new `Page` as its first screen, built before the sign-in as the
    // program builds it; then the administrator signed in and the business store loaded.
    template <typename Page>
    Page *startOn()
    {
        Page *page = nullptr;
        startWith([this, &page] { return page = TestSupport::newScreen<Page>(*env.app); });
        signIn();
        TestSupport::await(publishing()->init());
        return page;
    }
    void signIn(const QString &username = TestSupport::LocalServer::adminUsername(),
                const QString &password = TestSupport::LocalServer::adminPassword())
    {
        TestSupport::await(app->userProvider()->login(username, password));
    }

    // Adds an editor holding `keys` and signs in as that editor.
    AppUser becomeEditor(const QStringList &keys)
    {
        const AppUser editor(QStringLiteral("u-editor"), editorUsername(), editorPassword(), QStringLiteral("محرر"),
                             QStringLiteral("editor"), true, keys);
        TestSupport::await(UserAccountsApi::addUser(editor));
        app->userProvider()->logout();
        signIn(editorUsername(), editorPassword());
        return editor;
    }

    PublishingProvider *publishing() { return app->publishingProvider(); }

    // Waits until the business store's load has ended.
    bool waitForStore(int timeoutMs = 10000)
    {
        PublishingProvider *store = publishing();
        return QTest::qWaitFor([store] { return !store->isLoading(); }, timeoutMs);
    }

    // A new page of that type on the root view, once the business store has loaded.
    template <typename Page>
    Page *open()
    {
        auto *page = TestSupport::newScreen<Page>(*app);
        app->navigator()->replace(page);
        if (!waitForStore()) return nullptr;
        app->window()->activateWindow();
        return page;
    }

    // Seeding through the business store, as the screens' forms save. False when refused.
    bool addBook(const PublishingBook &book) { return !TestSupport::await(publishing()->addPublishingBook(book)); }
    // A party added with no id (the store gives one), as the store then holds it; an empty
    // record when it was refused.
    PublishingClient addParty(const QString &name, const QString &manager, const QString &mobile, bool supplier = false)
    {
        PublishingProvider *store = publishing();
        if (TestSupport::await(store->addPublishingClient(
                {.companyName = name, .managerName = manager, .mobile1 = mobile, .isSupplier = supplier})))
            return {};
        for (const PublishingClient &p : supplier ? store->suppliers() : store->clients())
            if (p.companyName == name) return p;
        return {};
    }

    TestSupport::LocalServer server; // outlives the client's connections
    std::optional<TestSupport::FaultProxy> proxy;
    ShellTest::Environment env;
    MyApp *app = nullptr;
};

// The editor tests' shelf: the books "كثيب" and "الأيام" (Records::dune, Records::days) and
// the client "مكتبة النيل", added through a session's business store.
struct Shelf
{
    PublishingBook dune, days;
    PublishingClient client;

    void stock(Session &session)
    {
        dune = TestSupport::Records::dune(newRecordId());
        days = TestSupport::Records::days(newRecordId());
        QVERIFY(session.addBook(dune));
        QVERIFY(session.addBook(days));
        client = session.addParty(QStringLiteral("مكتبة النيل"), QStringLiteral("أحمد"), QStringLiteral("01000000000"));
        QVERIFY(!client.id.isEmpty());
    }
};

} // namespace ScreenTest
