// Login, dashboard and side menu against a scripted server: field checks, refusal with its
// log blocks, success with the token stored and the identity loaded (server or cache),
// the permission-filtered menu, and logout from the menu and from the dashboard.
#include "shell_fixture.h"

#include "providers/app_settings_provider.h"
#include "providers/user_provider.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/shell/login_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "screens/treasury/house_treasury_page.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/confirm_dialog.h"
#include "widgets/publishing_drawer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace ShellTest;
using TestSupport::ScriptedServer;

namespace {
// Collects what follows the status marker in the log lines, in log order, so a test can compare
// the whole course of a login with one list. Lines without the marker are skipped, which lets the
// other lines of a block, or unrelated logging, stand between two statuses.
QStringList blocksStatuses(const QStringList &lines)
{
    QStringList statuses;
    for (const QString &line : lines) {
        const int at = line.indexOf(QStringLiteral("[LOGIN] Status: "));
        // 16 is the length of the marker searched for above, its closing blank included, and must
        // change with it. The marker may stand anywhere in the line: with "[LOGIN] Status:
        // SENDING" at is 0 and mid(16) gives "SENDING"; text in front only shifts at.
        if (at >= 0) statuses << line.mid(at + 16);
    }
    return statuses;
}
}

// Covers the login from the empty form to the logout that returns to it. Each test builds its own
// server and environment, so no login, token or cached name is handed from one test to the next by
// these objects.
class LoginTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyFieldsShowBothMessagesAndSendNothing()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        LoginPage *page = startAtLogin(env, server);
        page->loginButton()->click();
        QCOMPARE(page->userNameError()->text(), QStringLiteral("الرجاء إدخال اسم المستخدم"));
        QCOMPARE(page->passwordError()->text(), QStringLiteral("الرجاء إدخال كلمة المرور"));
        QVERIFY(page->userNameError()->isVisible() && page->passwordError()->isVisible());
        // A request would reach the server only through the event loop, so the loop runs for a
        // moment first. Without this wait the list would be empty even if the click had sent
        // something.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    // The two inputs carry blanks on purpose: the user name is sent trimmed, "  admin  " as
    // "admin", while the password goes out exactly as typed, since a blank may belong to it. The
    // fields themselves are not rewritten.
    void refusedLoginShowsTheFailureAndLogsThreeBlocks()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("POST", "/api/auth/login", 401, "bad", "text/plain");
        LoginPage *page = startAtLogin(env, server);
        fillAndLogin(page, QStringLiteral("  admin  "), QStringLiteral(" p w "));
        // The server's reason stands after the failure, whatever its script.
        QTRY_COMPARE(page->errorLabel()->text(), QStringLiteral("تعذر تسجيل الدخول: bad"));
        QVERIFY(page->errorLabel()->isVisible());
        QCOMPARE(page->userNameField()->text(), QStringLiteral("  admin  ")); // fields keep their text
        const QJsonObject body = QJsonDocument::fromJson(server.lastRequest().body).object();
        QCOMPARE(body.value("username").toString(), QStringLiteral("admin"));
        QCOMPARE(body.value("password").toString(), QStringLiteral(" p w "));
        // The comparison is of the whole list, so a missing, repeated or reordered block fails as
        // well as a wrong status. The HTTP code of the scripted answer is part of the second one.
        QCOMPARE(blocksStatuses(env.logLines()), (QStringList{"SENDING", "FAILED HTTP 401", "EXCEPTION"}));
        QVERIFY(currentScreen<LoginPage>(*env.app));
        QVERIFY(!env.app->userProvider()->currentUser());
    }

    // Return in the first field only moves on; Return in the second submits. The scripted 500
    // makes the attempt end on the login page, where its error label can be awaited and the last
    // request is still the login itself.
    void enterMovesToPasswordThenLogsIn()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("POST", "/api/auth/login", 500, "down", "text/plain");
        LoginPage *page = startAtLogin(env, server);
        env.app->window()->activateWindow();
        page->userNameField()->setFocus();
        TestSupport::typeText(page->userNameField(), QStringLiteral("أحمد"));
        QTest::keyClick(page->userNameField(), Qt::Key_Return);
        // Asks the window for its focus widget, not QApplication: the window remembers one even
        // while it is not the active window, so this check does not depend on activation having
        // succeeded.
        QCOMPARE(page->window()->focusWidget(), page->passwordField());
        TestSupport::typeText(page->passwordField(), QStringLiteral("سر"));
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QTRY_COMPARE(page->errorLabel()->text(), QStringLiteral("تعذر تسجيل الدخول: down"));
        QCOMPARE(QJsonDocument::fromJson(server.lastRequest().body).object().value("username").toString(),
                 QStringLiteral("أحمد"));
    }

    // What the user types as the login shows lands in the user name: at the program's start,
    // with the window already active while the start gate checks the server, and after a
    // logout, whose button took the focus away with its screen.
    void theUserNameTakesWhatIsTyped_data()
    {
        QTest::addColumn<bool>("afterLogout");
        QTest::newRow("at the start") << false;
        QTest::newRow("after a logout") << true;
    }
    // Types into whatever widget holds the application's focus and never picks the field itself,
    // because the initial focus is what is under test. Both rows end in the same checks; they
    // differ only in how the login page comes up.
    void theUserNameTakesWhatIsTyped()
    {
        QFETCH(bool, afterLogout);
        ScriptedServer server; // outlives the client's connections
        Environment env;
        LoginPage *page = nullptr;
        if (afterLogout) {
            PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
            QVERIFY(dashboard && activate(env.app->window()));
            // The button must own the focus when it is pressed: the logout then removes the very
            // widget that had it, and the login has to claim the focus anew. A click() call would
            // not set up that situation.
            dashboard->logoutButton()->setFocus(Qt::TabFocusReason);
            pressKey(Qt::Key_Return);
            page = currentScreen<LoginPage>(*env.app);
        } else {
            // The delay holds back the answer to the server check for half a second, so that the
            // window can be activated before the login page appears. With an immediate answer the
            // page could be there first, and the case would not be exercised.
            server.script("GET", "/api/ping", {.status = 200, .body = "{}", .delayMs = 500});
            env.saveServer(server.apiBase());
            MyApp &app = env.start();
            QVERIFY(activate(app.window()));
            // The page is looked up again on every poll, because it need not exist yet when the
            // window does. The assignment inside the condition keeps the last result, and the null
            // check before isVisible() guards the early rounds.
            QTRY_VERIFY((page = app.window()->findChild<LoginPage *>()) != nullptr && page->isVisible());
        }
        QVERIFY(page && page->isVisible());
        QTRY_VERIFY(page->userNameField()->isVisible());
        // Read once, before typing, and checked for null, so a login without focus fails with a
        // message and does not crash in typeText.
        QWidget *keys = QApplication::focusWidget();
        QVERIFY2(keys, "no field takes the keys");
        TestSupport::typeText(keys, QStringLiteral("أحمد"));
        QCOMPARE(page->userNameField()->text(), QStringLiteral("أحمد"));
        // Rules out that the text went to the other field, or was split between the two.
        QVERIFY(page->passwordField()->text().isEmpty());
    }

    // Two clicks make a full round: hidden, readable, hidden again. The first two states are read
    // from the field's echo mode, the last from the page's own flag.
    void passwordVisibilityToggles()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        LoginPage *page = startAtLogin(env, server);
        QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
        page->visibilityButton()->click();
        QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Normal);
        page->visibilityButton()->click();
        QVERIFY(page->obscurePassword());
    }

    // Follows one successful login to all it leaves behind: the stored token, the log, the loaded
    // identity and the set of stores that exist by then.
    void successStoresTokenLoadsIdentityAndShowsDashboard()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "editor", {"view_bank"});
        QVERIFY(dashboard);
        // A depth of 1 means the dashboard took the login's place. Were it pushed on top, the
        // depth would be 2 and going back would lead to the login.
        QCOMPARE(env.app->navigator()->depth(), 1);
        QCOMPARE(env.secrets()->values().value("auth_token"), tokenFor(QStringLiteral("db1")));
        // A success logs two blocks where a refusal logs three; the exact list also shows that no
        // exception block follows.
        QCOMPARE(blocksStatuses(env.logLines()), (QStringList{"SENDING", "SUCCESS"}));
        // The identity came from the server before the dashboard showed.
        QCOMPARE(dashboard->shownNameLines(), (QStringList{QStringLiteral("دار"), QStringLiteral("النشر")}));
        QCOMPARE(dashboard->title(), QStringLiteral("مدير النظام"));
        QVERIFY(env.app->existingStores().contains("SettingsProvider"));
        QVERIFY(env.app->existingStores().contains("AppSettingsProvider"));
        // Stores come into being as they are needed: the dashboard has brought up the two settings
        // stores, but this one must not exist merely because someone logged in.
        QVERIFY(!env.app->existingStores().contains("PublishingProvider"));
        // Polled, because this request may reach the server after the dashboard is already on
        // screen.
        QTRY_VERIFY(countRequests(server, "GET", "/api/settings/config") >= 1);
    }

    // The server accepts the login but fails to deliver the settings, so the name has to come from
    // what was kept for this database. The login still succeeds: a failing settings request must
    // not hold the user at the login page.
    void identityFallsBackToTheDatabaseCache()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        // Written before the login, under a key that carries the database's name, db1. Only the
        // company name is planted, which matters for the address check at the end.
        Preferences::instance().setString("app_company_cache:db1:company_name", QStringLiteral("مكتبة مخزنة"));
        scriptLogin(server, "admin", {});
        server.script("GET", "/api/settings", 500);
        LoginPage *page = startAtLogin(env, server);
        fillAndLogin(page, "admin", "pw");
        PublishingDashboardPage *dashboard = nullptr;
        QTRY_VERIFY((dashboard = currentScreen<PublishingDashboardPage>(*env.app)) != nullptr);
        QCOMPARE(dashboard->shownNameLines(), (QStringList{QStringLiteral("مكتبة"), QStringLiteral("مخزنة")}));
        // No address was cached, so this value falls back to the built-in one by itself: a cached
        // name and a built-in address can stand side by side.
        QCOMPARE(env.app->appSettingsProvider()->address(), AppSettingsProvider::builtInAddress());
    }

    // Here the logout is immediate, unlike the one in the side menu, which asks first. The screen
    // and the user are checked straight after the click; the removal of the token and of the
    // cached value is polled, as it may finish later.
    void dashboardLogoutAsksNothingAndKeepsTheDatabaseCache()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        QVERIFY(dashboard);
        QVERIFY(Preferences::instance().contains("app_company_cache:db1:company_name"));
        // Planted so that its removal can be observed. Values under "anon" belong to no database
        // and must go with the logout, while those under db1 stay for the next login to it.
        Preferences::instance().setString("app_company_cache:anon:company_name", "x");
        QCOMPARE(dashboard->logoutButton()->text(), QStringLiteral("خروج"));
        dashboard->logoutButton()->click();
        QVERIFY(!openDialog<ConfirmDialog>());
        QVERIFY(currentScreen<LoginPage>(*env.app));
        QCOMPARE(env.app->navigator()->depth(), 1);
        QVERIFY(!env.app->userProvider()->currentUser());
        QTRY_VERIFY(!env.secrets()->values().contains("auth_token"));
        QTRY_VERIFY(!Preferences::instance().contains("app_company_cache:anon:company_name"));
        // Checked only after the "anon" value is gone. Earlier, it could pass simply because the
        // clearing had not run yet.
        QVERIFY(Preferences::instance().contains("app_company_cache:db1:company_name"));
        // The cache entry of db1 survives, but the identity in use does not: with no user logged
        // in, the built-in name is shown again.
        QCOMPARE(env.app->appSettingsProvider()->companyName(), AppSettingsProvider::builtInCompanyName());
    }
};

// Covers what the menu offers to whom, how it follows a change of rights, and what its entries do
// to the stack of screens. Entries are chosen here by direct click() calls on the items; real
// mouse and key events are the subject of the next class.
class SideMenuTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a role, its permission keys and the full list of entries expected. When an
    // entry is added to the menu or moved, the lists below must follow, since the order counts
    // too.
    void entriesFollowPermissions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("expected");
        // The menu's ten sections between its dividers ("|"), as a user may see them.
        const auto menu = [](QStringList invoices, QStringList accounts, QStringList registers, QStringList accounting,
                             QStringList warehouse, QStringList staff, QStringList statistics,
                             QStringList administration) {
            // The first and last sections are fixed, as every user gets the home entry and the
            // logout; the eight between them come from the parameters, in menu order.
            const QList<QStringList> sections{{"الرئيسية"}, invoices, accounts,   registers,      accounting,
                                              warehouse,    staff,    statistics, administration, {"تسجيل الخروج"}};
            QStringList entries;
            // The divider is added for an empty section too, so the number of dividers does not
            // depend on rights. With eight empty parameters the result has ten "|" and two titles,
            // twelve items in all.
            for (const QStringList &section : sections)
                entries << QStringLiteral("|") << section;
            return entries;
        };
        const QStringList invoices{"عرض سعر",        "فاتورة مبيعات",       "فواتير الجمهور",
                                   "فاتورة مشتريات", "فاتورة مرتجع مبيعات", "مرتجع المشتريات",
                                   "كشف التعبئة"};
        const QStringList accounts{"حسابات العملاء", "حسابات الموردين"};
        const QStringList registers{"بيانات العملاء", "بيانات الموردين"};
        const QStringList warehouse{"مخزن الكتب", "تغيير الأسعار", "تفاصيل كتاب", "تفاصيل مؤلف"};

        QTest::newRow("no permission") << "editor" << QStringList{} << menu({}, {}, {}, {}, {}, {}, {}, {});
        // One client key of either kind, here delete and in the next row add, brings up the whole
        // section, the supplier register included.
        QTest::newRow("delete_client alone")
            << "editor" << QStringList{"delete_client"} << menu({}, {}, registers, {}, {}, {}, {}, {});
        QTest::newRow("add_client alone")
            << "editor" << QStringList{"add_client"} << menu({}, {}, registers, {}, {}, {}, {}, {});
        // The client key opens both account entries, those of the suppliers as well. The supplier
        // key in the next row opens neither on its own.
        QTest::newRow("view_client_accounts")
            << "editor" << QStringList{"view_client_accounts"} << menu({}, accounts, {}, {}, {}, {}, {}, {});
        QTest::newRow("view_supplier_accounts shows nothing")
            << "editor" << QStringList{"view_supplier_accounts"} << menu({}, {}, {}, {}, {}, {}, {}, {});
        QTest::newRow("invoices and warehouse") << "editor" << QStringList{"edit_invoices", "view_warehouse"}
                                                << menu(invoices, {}, {}, {}, {"مخزن الكتب"}, {}, {}, {});
        // The price change and the two details screens need their own key beside the warehouse's.
        QTest::newRow("warehouse and all its screens")
            << "editor"
            << QStringList{"view_warehouse", "view_price_change", "view_book_details", "view_author_details"}
            << menu({}, {}, {}, {}, warehouse, {}, {}, {});
        QTest::newRow("warehouse and book details") << "editor" << QStringList{"view_warehouse", "view_book_details"}
                                                    << menu({}, {}, {}, {}, {"مخزن الكتب", "تفاصيل كتاب"}, {}, {}, {});
        QTest::newRow("warehouse and price change")
            << "editor" << QStringList{"view_warehouse", "view_price_change"}
            << menu({}, {}, {}, {}, {"مخزن الكتب", "تغيير الأسعار"}, {}, {}, {});
        QTest::newRow("warehouse and author details")
            << "editor" << QStringList{"view_warehouse", "view_author_details"}
            << menu({}, {}, {}, {}, {"مخزن الكتب", "تفاصيل مؤلف"}, {}, {}, {});
        // The counterpart of the rows above: the three screen keys add to the warehouse key and do
        // not replace it, so without it even the section's first entry is missing.
        QTest::newRow("screen keys without the warehouse's")
            << "editor" << QStringList{"view_price_change", "view_book_details", "view_author_details"}
            << menu({}, {}, {}, {}, {}, {}, {}, {});
        // Six keys, each opening a single entry. The bank and the treasury stand in the accounts
        // section, which therefore shows without its two account entries; the settings key does
        // not bring up the user management, which only the administrator's row expects.
        QTest::newRow("bank, treasury, accounting, staff, statistics, settings")
            << "editor" << QStringList{"view_bank",      "view_house_treasury", "view_accounting",
                                       "view_employees", "view_statistics",     "view_settings"}
            << menu({}, {"البنك", "الخزينة الرئيسية"}, {}, {"الإدارة المالية"}, {}, {"شؤون العاملين"}, {"إحصائيات"},
                    {"الإعدادات"});
        // The role is compared with its case: "Admin" counts as an ordinary role and, with no
        // permissions, gets the empty menu.
        QTest::newRow("Admin with a capital is no administrator")
            << "Admin" << QStringList{} << menu({}, {}, {}, {}, {}, {}, {}, {});
        // The permission list is empty here as well, so everything shown follows from the role
        // alone.
        QTest::newRow("administrator") << "admin" << QStringList{}
                                       << menu(invoices, accounts + QStringList{"البنك", "الخزينة الرئيسية"}, registers,
                                               {"الإدارة المالية"}, warehouse, {"شؤون العاملين"}, {"إحصائيات"},
                                               {"إدارة المستخدمين", "الإعدادات"});
    }
    // Logs in with the row's role and permissions, opens the menu by its button and compares the
    // complete list, so an entry too many fails just as a missing one does.
    void entriesFollowPermissions()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, expected);
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, role, permissions);
        QVERIFY(dashboard);
        dashboard->menuButton()->click();
        QVERIFY(dashboard->isDrawerOpen());
        QCOMPARE(dashboard->drawer()->visibleEntries(), expected);
    }

    // Users can change while they are logged in, the current one included. The test gives the
    // logged-in user a new permission and expects the menu to show it without a new login.
    void menuFollowsAChangeOfOwnPermissions()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "editor", {});
        dashboard->openDrawer();
        QVERIFY(!dashboard->drawer()->visibleEntries().contains("مخزن الكتب"));
        // The answers to the update and to the reading of the user list are scripted before
        // updateUser is called, so that both requests find a reply.
        server.script("PUT", "/api/users/u1", 200, "{}");
        server.script("GET", "/api/users", 200, "[]");
        AppUser me = *env.app->userProvider()->currentUser();
        // The await runs the event loop until the update has finished. An empty optional stands
        // for success; a string in it would make the comparison fail.
        QCOMPARE(TestSupport::await(env.app->userProvider()->updateUser(me.copyWith({"view_warehouse"}))),
                 std::optional<QString>());
        // The drawer is not opened again in between, so the entry must have appeared in the menu
        // that was already open.
        QVERIFY(dashboard->drawer()->visibleEntries().contains("مخزن الكتب"));
    }

    void entryReplacesTheCurrentScreen()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        env.app->navigator()->push(new QWidget); // a screen below the menu's screen stays
        // After the push the stack is the first dashboard and a plain widget, depth 2. The replace
        // swaps the widget for a new dashboard, so the depth stays 2 and the first dashboard
        // remains below. The variable moves to the new one, whose menu is used next.
        env.app->navigator()->replace(dashboard = TestSupport::newScreen<PublishingDashboardPage>(*env.app));
        dashboard->openDrawer();
        dashboard->drawer()->item("فاتورة مبيعات")->click();
        QVERIFY(currentScreen<SalesInvoicePage>(*env.app));
        // Still 2: an entry that pushed its screen would give 3, and one that cleared the stack
        // would give 1. The way back through the home entry is held to the same number.
        QCOMPARE(env.app->navigator()->depth(), 2);
        auto *sales = currentScreen<SalesInvoicePage>(*env.app);
        sales->openDrawer();
        sales->drawer()->item("الرئيسية")->click();
        QVERIFY(currentScreen<PublishingDashboardPage>(*env.app));
        QCOMPARE(env.app->navigator()->depth(), 2);
    }

    // Goes through the question twice, once refused and once confirmed, because a refusal must
    // leave everything as it was, the ability to ask again included.
    void logoutFromTheMenuAsksFirst()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        // Pushed over the dashboard, so the stack is two deep at the logout. The depth of 1 at the
        // end then proves that the screens underneath were removed too.
        env.app->navigator()->push(TestSupport::newScreen<SalesInvoicePage>(*env.app));
        auto *sales = currentScreen<SalesInvoicePage>(*env.app);
        sales->openDrawer();
        sales->drawer()->item("تسجيل الخروج")->click();
        auto *dialog = waitForDialog<ConfirmDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تأكيد تسجيل الخروج"));
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("هل أنت متأكد من تسجيل الخروج؟"));
        dialog->cancelButton()->click();
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        // Compares the pointer, not just the type: the same page must still be there, not a fresh
        // one of its kind.
        QCOMPARE(currentScreen<SalesInvoicePage>(*env.app), sales);
        QVERIFY(env.app->userProvider()->currentUser());

        sales->openDrawer();
        sales->drawer()->item("تسجيل الخروج")->click();
        // Fetched again, as the first dialog was closed by the refusal and its pointer must not be
        // used any more.
        dialog = waitForDialog<ConfirmDialog>();
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("خروج"));
        dialog->confirmButton()->click();
        QTRY_VERIFY(currentScreen<LoginPage>(*env.app));
        QCOMPARE(env.app->navigator()->depth(), 1);
        QVERIFY(!env.app->userProvider()->currentUser());
        // The user was an administrator, whose rights come from the role and not from a list.
        // Without a user, nothing of that may linger.
        QVERIFY(!env.app->userProvider()->hasPermission("view_bank"));
        Q_UNUSED(dashboard);
    }
};

// The side menu as a user reaches it: by a mouse click on the menu button of the app bar,
// and by the keyboard once it is open.
class SideMenuInputTest : public QObject
{
    Q_OBJECT

    static DrawerMenuItem *focusedEntry() { return qobject_cast<DrawerMenuItem *>(QApplication::focusWidget()); }
    // Gives an empty string when the focus is nowhere or on something other than a menu entry. A
    // test then fails on a readable mismatch of titles and not on a null pointer.
    static QString focusedTitle()
    {
        DrawerMenuItem *item = focusedEntry();
        return item ? item->title() : QString();
    }

private slots:
    void aClickOnTheMenuButtonOpensTheMenu_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("dashboard") << "dashboard";
        QTest::newRow("working screen") << "sales invoice";
        QTest::newRow("dark working screen") << "house treasury";
    }
    // Each kind of screen has its own menu button, so the click is tried on all three. The frame
    // variable has the common base type: it starts as the dashboard of the login and is exchanged
    // for the row's screen where one is named.
    void aClickOnTheMenuButtonOpensTheMenu()
    {
        QFETCH(QString, screen);
        ScriptedServer server; // outlives the client's connections
        Environment env;
        ScreenFrame *frame = loginToDashboard(env, server, "admin", {});
        QVERIFY(frame);
        if (screen == "sales invoice")
            env.app->navigator()->replace(frame = TestSupport::newScreen<SalesInvoicePage>(*env.app));
        else if (screen == "house treasury")
            env.app->navigator()->replace(frame = TestSupport::newScreen<HouseTreasuryPage>(*env.app));
        QMainWindow *window = env.app->window();
        // The position and the widget under a point mean something only once the window is really
        // shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QToolButton *menu = frame->menuButton();
        // childAt() works in the window's coordinates, so the button's own centre has to be mapped
        // into them first.
        const QPoint centre = menu->mapTo(window, menu->rect().center());
        // Nothing lies over the button: the widget under its centre is the button itself.
        QCOMPARE(window->childAt(centre), menu);
        QCOMPARE(menu->toolTip(), QStringLiteral("القائمة"));
        QVERIFY(menu->testAttribute(Qt::WA_Hover)); // the style sheet's hover look applies
        // The click goes to the widget found at that point, but with a position in the button's
        // coordinates. The two fit together only because the comparison above has shown that this
        // widget is the button.
        QTest::mouseClick(window->childAt(centre), Qt::LeftButton, {}, menu->rect().center());
        QVERIFY(frame->isDrawerOpen());
    }

    // Does the whole way without a mouse: Space on the button, arrows through the entries, Return
    // on the chosen one. The first Down also crosses the divider between the home section and the
    // invoices, which must not take the focus.
    void keyboardOpensMovesAndChoosesAnEntry()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        QVERIFY(dashboard && activate(env.app->window()));
        dashboard->menuButton()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        QVERIFY(dashboard->isDrawerOpen());
        // The focus went into the menu, on its first entry.
        QCOMPARE(focusedTitle(), QStringLiteral("الرئيسية"));
        pressKey(Qt::Key_Down);
        QCOMPARE(focusedTitle(), QStringLiteral("عرض سعر"));
        pressKey(Qt::Key_Down);
        QCOMPARE(focusedTitle(), QStringLiteral("فاتورة مبيعات"));
        // One step up and one down again must end on the same entry, the sales invoice, so Return
        // is expected to open that screen.
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Return);
        QVERIFY(currentScreen<SalesInvoicePage>(*env.app));
        QCOMPARE(env.app->navigator()->depth(), 1);
    }

    // The counterpart with the keys swapped. Qt reports the keypad's Enter as Key_Enter, apart
    // from the Key_Return of the main block, so the button has to handle both.
    void enterOnTheMenuButtonAndSpaceOnAnEntry()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        QVERIFY(dashboard && activate(env.app->window()));
        // Starts from another screen, since choosing the home entry on the dashboard would show
        // the dashboard again and prove nothing.
        env.app->navigator()->replace(TestSupport::newScreen<SalesInvoicePage>(*env.app));
        auto *sales = currentScreen<SalesInvoicePage>(*env.app);
        sales->menuButton()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(sales->isDrawerOpen());
        pressKey(Qt::Key_Space); // on "الرئيسية"
        QVERIFY(currentScreen<PublishingDashboardPage>(*env.app));
    }

    void escapeClosesAndGivesTheFocusBack()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        QVERIFY(dashboard && activate(env.app->window()));
        QTest::mouseClick(dashboard->menuButton(), Qt::LeftButton);
        QVERIFY(dashboard->isDrawerOpen());
        // Moves off the first entry before closing, so Escape is tried from inside the list, and
        // it must close the menu without choosing the entry it stands on.
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Escape);
        QVERIFY(!dashboard->isDrawerOpen());
        // The focus returns to the button that opened the menu, so the keyboard user goes on from
        // the same place.
        QCOMPARE(QApplication::focusWidget(), dashboard->menuButton());
        QVERIFY(currentScreen<PublishingDashboardPage>(*env.app));
    }

    void tabStaysInsideTheOpenMenu()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        // One permission gives three entries: home, bank and logout. That is few enough to go
        // round twice, and empty sections lie between them that must be passed over.
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "editor", {"view_bank"});
        QVERIFY(dashboard && activate(env.app->window()));
        dashboard->openDrawer();
        PublishingDrawer *drawer = dashboard->drawer();
        const QStringList reachable{QStringLiteral("الرئيسية"), QStringLiteral("البنك"),
                                    QStringLiteral("تسجيل الخروج")};
        QStringList visited;
        for (int i = 0; i < 2 * reachable.size(); ++i) {
            // Noted before the key is pressed, so the first title is where the opening itself put
            // the focus. Six rounds give home, bank, logout, home, bank, logout.
            visited << focusedTitle();
            QVERIFY(drawer->isAncestorOf(QApplication::focusWidget()));
            pressKey(Qt::Key_Tab);
        }
        QCOMPARE(visited, reachable + reachable); // round and round, nothing behind the menu
        // Backwards, and the arrows and Home/End wrap and jump the same way.
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        // The sixth Tab had wrapped the focus to the home entry, so one step back goes over the
        // edge to the logout. The Down and Up below cross the same edge in both directions.
        QCOMPARE(focusedTitle(), QStringLiteral("تسجيل الخروج"));
        pressKey(Qt::Key_Down);
        QCOMPARE(focusedTitle(), QStringLiteral("الرئيسية"));
        pressKey(Qt::Key_Up);
        QCOMPARE(focusedTitle(), QStringLiteral("تسجيل الخروج"));
        pressKey(Qt::Key_Home);
        QCOMPARE(focusedTitle(), QStringLiteral("الرئيسية"));
        QVERIFY(dashboard->isDrawerOpen());
        QVERIFY(env.app->userProvider()->currentUser()); // nothing behind was pressed
    }

    // The administrator's menu is the longest in these tests, and 480 pixels are too few for it,
    // so the last entry can be reached only by scrolling. The focus must bring the scrolling with
    // it.
    void theLastEntryIsReachableInALowWindow()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        QVERIFY(dashboard && activate(env.app->window()));
        env.app->window()->resize(1024, 480);
        dashboard->openDrawer();
        pressKey(Qt::Key_End);
        DrawerMenuItem *logout = focusedEntry();
        QVERIFY(logout);
        QCOMPARE(logout->title(), QStringLiteral("تسجيل الخروج"));
        // Scrolled into view, whole, inside the menu's list.
        QTRY_VERIFY(dashboard->drawer()->scrollArea()->verticalScrollBar()->isVisible());
        // Its handle shows on the white menu (at the end: the list is scrolled down).
        {
            const QImage bar = dashboard->drawer()->scrollArea()->verticalScrollBar()->grab().toImage();
            // Samples the middle of the bar, ten pixels above its lower end, where the handle lies
            // once the list is scrolled down. The limits ask for a colour that is dark and not
            // nearly transparent: white has a lightness of 1 and fails, opaque black has 0 and
            // passes.
            const QColor handle = bar.pixelColor(bar.width() / 2, bar.height() - 10);
            QVERIFY2(handle.alphaF() > 0.2 && handle.lightnessF() < 0.5, qPrintable(handle.name(QColor::HexArgb)));
        }
        QWidget *viewport = dashboard->drawer()->scrollArea()->viewport();
        // The entry's rectangle in the viewport's coordinates. If the list were not scrolled far
        // enough, its bottom would lie beyond the viewport's height and contains() would fail; the
        // message then prints both numbers.
        const QRect shown(logout->mapTo(viewport, QPoint(0, 0)), logout->size());
        QVERIFY2(viewport->rect().contains(shown),
                 qPrintable(
                     QStringLiteral("%1,%2 in %3").arg(shown.top()).arg(shown.bottom()).arg(viewport->height())));
        // Lying inside the viewport is not enough if something covers the entry. childAt() returns
        // the innermost widget, which may be a child of the entry, so both the entry and its
        // descendants are accepted.
        const QPoint centre = logout->mapTo(env.app->window(), logout->rect().center());
        QVERIFY(logout->isAncestorOf(env.app->window()->childAt(centre))
                || env.app->window()->childAt(centre) == logout);
    }
};

// Tests the splitting of the company name into the dashboard's two lines. The function is static
// and works on the string alone, so neither a server nor an environment is needed.
class DashboardNameTest : public QObject
{
    Q_OBJECT

private slots:
    void companyNameLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("two words") << "دار النشر"
                                   << "دار"
                                   << "النشر";
        // Without a line break the name is split at the blank that makes the lines most even.
        // Splitting after the first word gives 3 and 8 characters, after the second 7 and 4, so
        // the second wins.
        QTest::newRow("3,3,4 letters") << "abc def ghij"
                                       << "abc def"
                                       << "ghij";
        QTest::newRow("four equal words") << "aaa bbb ccc ddd"
                                          << "aaa bbb"
                                          << "ccc ddd";
        // Both splits are equally uneven, 2 and 5 against 5 and 2 characters, so the earlier blank
        // decides.
        QTest::newRow("tie takes the earlier split") << "ab cd ef"
                                                     << "ab"
                                                     << "cd ef";
        // A line break beats the balancing: the first line is taken as it stands, trimmed, and all
        // later lines are joined by blanks into the second.
        QTest::newRow("line break decides") << " first line \nsecond\nthird "
                                            << "first line"
                                            << "second third";
        // A single word cannot be split, so the second line stays empty; the outer blanks are
        // dropped.
        QTest::newRow("one word") << "  مكتبة  "
                                  << "مكتبة"
                                  << "";
        // Tabs and repeated blanks count as one blank. The name becomes "a b c", a tie of 1 and 3
        // against 3 and 1, and again the earlier split is taken.
        QTest::newRow("runs of blanks") << "a   b\tc"
                                        << "a"
                                        << "b c";
        // The four words have 5, 7, 7 and 6 letters. The middle split gives 13 and 14 characters,
        // against 5 and 22 or 21 and 6 for the others.
        QTest::newRow("built-in name") << "مؤسسة تافولين للطباعة والنشر"
                                       << "مؤسسة تافولين"
                                       << "للطباعة والنشر";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void companyNameLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto lines = PublishingDashboardPage::companyNameLines(name);
        QCOMPARE(lines.first, first);
        QCOMPARE(lines.second, second);
    }
};

// A new test class in this file needs its own line here. The .moc include has to stay after the
// classes: it brings in the meta-object code that Qt requires for Q_OBJECT classes defined in a
// .cpp file, and linking fails without it.
PUBLISHING_TEST(LoginTest)
PUBLISHING_TEST(SideMenuTest)
PUBLISHING_TEST(SideMenuInputTest)
PUBLISHING_TEST(DashboardNameTest)
#include "login_and_menu_test.moc"
