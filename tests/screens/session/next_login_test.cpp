// What the next user finds after a logout: the lists read under the last login are gone with
// it, a failure met then too, and the next login reads every list afresh; through the login
// screen, the side menu and the warehouse as a clerk uses them.
#include "screens/screen_session.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"
#include "shell/shell_fixture.h"

#include "providers/user_provider.h"
#include "screens/catalogue/book_warehouse_page.h"
#include "screens/shell/login_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "support/test_registry.h"
#include "widgets/confirm_dialog.h"
#include "widgets/publishing_drawer.h"

#include <QTableView>
#include <QToolButton>

using namespace ShellTest;
using TestSupport::await;
using TestSupport::LocalServer;

namespace {

QString bookId(int n)
{
    return QStringLiteral("b-%1").arg(n);
}

QString bookName(int n)
{
    return QStringLiteral("كتاب %1").arg(n);
}

// Books n = from..to written to the server under the login the client holds.
void addBooks(int from, int to)
{
    for (int n = from; n <= to; ++n)
        await(ApiService::saveBook(TestSupport::Records::book(bookId(n), bookName(n))));
}

// The book names the warehouse table shows, in its order.
QStringList shownNames(BookWarehousePage *page)
{
    QAbstractItemModel *model = page->table()->model();
    int nameColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("اسم الكتاب")) nameColumn = c;
    QStringList names;
    if (nameColumn < 0) return names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, nameColumn).data().toString();
    names.sort();
    return names;
}

QStringList namesOf(int from, int to)
{
    QStringList names;
    for (int n = from; n <= to; ++n)
        names << bookName(n);
    names.sort();
    return names;
}

class NextLoginSession : public ScreenTest::Session
{
public:
    NextLoginSession() : ScreenTest::Session(Start::Later, Route::ThroughProxy) { startWith(&AppScreens::login); }

    // Logs in through the login screen and waits for the dashboard.
    PublishingDashboardPage *logIn(const QString &user, const QString &password)
    {
        auto *login = currentScreen<LoginPage>(*app);
        if (!login) return nullptr;
        fillAndLogin(login, user, password);
        PublishingDashboardPage *dashboard = nullptr;
        (void)QTest::qWaitFor([&] { return (dashboard = currentScreen<PublishingDashboardPage>(*app)) != nullptr; },
                              10000);
        return dashboard;
    }

    // The warehouse chosen in the side menu of `from`, its list loaded.
    BookWarehousePage *openWarehouse(ScreenFrame *from)
    {
        from->openDrawer();
        from->drawer()->item(QStringLiteral("مخزن الكتب"))->click();
        auto *page = currentScreen<BookWarehousePage>(*app);
        if (!page || !waitForStore(15000)) return nullptr;
        return page;
    }

    // Logs out through the side menu of `from`, confirming.
    bool logOut(ScreenFrame *from)
    {
        from->openDrawer();
        from->drawer()->item(QStringLiteral("تسجيل الخروج"))->click();
        auto *dialog = waitForDialog<ConfirmDialog>();
        if (!dialog) return false;
        dialog->confirmButton()->click();
        return QTest::qWaitFor([&] { return currentScreen<LoginPage>(*app) != nullptr; }, 5000);
    }
};

} // namespace

class NextLoginTest : public QObject
{
    Q_OBJECT

private slots:
    void theNextUserSeesTheServersListsAndNoOldFailure_data()
    {
        QTest::addColumn<bool>("failedBefore");
        QTest::newRow("a refresh failed before the logout") << true;
        QTest::newRow("a clean logout") << false;
    }
    void theNextUserSeesTheServersListsAndNoOldFailure()
    {
        QFETCH(bool, failedBefore);
        NextLoginSession s;
        PublishingDashboardPage *dashboard = s.logIn(LocalServer::adminUsername(), LocalServer::adminPassword());
        QVERIFY(dashboard);
        addBooks(1, 3);
        await(UserAccountsApi::addUser(AppUser(QStringLiteral("u-clerk"), QStringLiteral("clerk"),
                                               QStringLiteral("clerk-pw-1"), QStringLiteral("أمين المخزن"),
                                               QStringLiteral("editor"), true, {QStringLiteral("view_warehouse")})));
        BookWarehousePage *warehouse = s.openWarehouse(dashboard);
        QVERIFY(warehouse);
        QCOMPARE(shownNames(warehouse), namesOf(1, 3));
        if (failedBefore) {
            // A gateway answers in the server's place while the list refreshes. (A list that has
            // not changed comes back as a bare "not modified", whose half the network layer
            // simply asks for again.)
            s.proxy->spoil("GET", "/api/books", TestSupport::FaultProxy::Fault::HtmlPage);
            warehouse->findChild<QToolButton *>(QStringLiteral("RefreshButton"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!warehouse->loadFailure().isEmpty(), 10000);
            QVERIFY(s.waitForStore());
            QCOMPARE(shownNames(warehouse), namesOf(1, 3));
        }
        QVERIFY(s.logOut(warehouse));

        // Meanwhile another workstation adds books; then the clerk logs in here.
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
        addBooks(4, 9);
        await(ApiSession::logout());
        dashboard = s.logIn(QStringLiteral("clerk"), QStringLiteral("clerk-pw-1"));
        QVERIFY(dashboard);
        QCOMPARE(dashboard->title(), QStringLiteral("أمين المخزن"));
        warehouse = s.openWarehouse(dashboard);
        QVERIFY(warehouse);
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(warehouse), namesOf(1, 9), 10000);
        QCOMPARE(warehouse->loadFailure(), QString());
        QVERIFY(warehouse->findChild<QWidget *>(QStringLiteral("LoadFailureNotice"))->isHidden());
    }

    void aLogoutLeavesNoStoreOfTheLastUser()
    {
        NextLoginSession s;
        PublishingDashboardPage *dashboard = s.logIn(LocalServer::adminUsername(), LocalServer::adminPassword());
        QVERIFY(dashboard);
        BookWarehousePage *warehouse = s.openWarehouse(dashboard);
        QVERIFY(warehouse);
        QPointer<PublishingProvider> business(s.publishing());
        (void)s.app->publishingEmployeeProvider();
        (void)s.app->accountingProvider();
        await(s.app->userProvider()->loadUsers());
        QVERIFY(!s.app->userProvider()->users().isEmpty());
        QVERIFY(s.logOut(warehouse));
        flushDeletes();
        QTRY_VERIFY(business.isNull());
        QCOMPARE(s.app->existingStores(), (QStringList{"UserProvider", "AppSettingsProvider"}));
        QVERIFY(s.app->userProvider()->users().isEmpty());
        QVERIFY(!s.app->userProvider()->usersLoaded());
    }
};

PUBLISHING_TEST(NextLoginTest)
#include "next_login_test.moc"
