// The user accounts screen against the project's own server: editors added (and refused
// adds that keep the dialog), permissions ticked one by one and all at once without
// losing a tick, the administrator's own card, deletes, and an editor without a key kept
// out by the side menu and by the server.
#include "admin_fixture.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"

#include "app/app_screens.h"
#include "domain/permission_catalogue.h"
#include "domain/user_accounts.h"
#include "screens/admin/user_management_page.h"
#include "support/reading_order.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "tables/permission_checklist_model.h"
#include "widgets/publishing_drawer.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace AdminTest;
using TestSupport::await;

namespace {
// Shows the page and waits up to ten seconds for the user list. The result of the wait is dropped
// because QVERIFY cannot be used in a function that returns a value. If the list never comes, the
// caller's first check on it fails instead.
UserManagementPage *openUsers(Session &session)
{
    auto *page = session.show(TestSupport::newScreen<UserManagementPage>(*session.app));
    UserProvider *store = session.app->userProvider();
    (void)QTest::qWaitFor([store] { return store->usersLoaded() && !store->isLoading(); }, 10000);
    return page;
}

// Fills and confirms the add-user dialog; the dialog is returned (it may have closed).
QPointer<AppDialog> addThroughDialog(UserManagementPage *page, const QString &name, const QString &username,
                                     const QString &password)
{
    // The dialog is read right after the click, so the button has to open it without waiting for
    // the server. The result is a QPointer because a successful add may destroy the dialog while
    // the caller still holds it.
    page->addUserButton()->click();
    AppDialog *dialog = page->userDialog();
    if (!dialog) return nullptr;
    TestSupport::typeText(dialog->findChild<QLineEdit *>(QStringLiteral("NewUserDisplayName")), name);
    TestSupport::typeText(dialog->findChild<QLineEdit *>(QStringLiteral("NewUserName")), username);
    TestSupport::typeText(dialog->findChild<QLineEdit *>(QStringLiteral("NewUserPassword")), password);
    dialog->findChild<QPushButton *>(QStringLiteral("ConfirmAddUserButton"))->click();
    return dialog;
}

// Asks the server and not the page, so it shows what was really saved. It needs an administrator's
// session, since the server refuses this list to an editor. An unknown user name gives nullopt.
std::optional<AppUser> storedUser(const QString &username)
{
    for (const AppUser &user : await(UserAccountsApi::getUsers()))
        if (user.username == username) return user;
    return std::nullopt;
}

// Saving is tracked for each user separately, so this waits for one id only. A timeout is not
// reported here. It shows in the caller's comparison with what the server holds.
void waitUntilSaved(UserManagementPage *page, const QString &id)
{
    (void)QTest::qWaitFor([&] { return !page->isSaving(id); }, 15000);
}
} // namespace

class UserManagementTest : public QObject
{
    Q_OBJECT
private slots:
    // The administrator holds every right by role, so the card shows a note where an editor's has
    // a checklist, and offers no delete.
    void theAdministratorsOwnCardHasNoDeleteAndNoChecklist()
    {
        Session session;
        UserManagementPage *page = openUsers(session);
        // A new server has one account, and the page selects it without a click.
        QCOMPARE(page->userTable()->model()->rowCount(), 1);
        QVERIFY(page->selectedUser().has_value());
        QVERIFY(page->detailTitle()->text().contains(QStringLiteral("مدير النظام")));
        // The title, "admin - مدير النظام", stands at the start of its line (the right) though
        // the name is in Latin letters.
        session.app->window()->resize(1366, 768);
        // The ink can be measured only once the window has been laid out and drawn at the new
        // size.
        QVERIFY(QTest::qWaitForWindowExposed(session.app->window()));
        QLabel *title = page->detailTitle();
        // Passes when the ink ends within 10 pixels of the right edge and starts beyond the first
        // third. In a label 900 wide, ink from 600 to 895 passes, while a title drawn from 0 to
        // 300 fails on both counts.
        const QRect ink = TestSupport::inkBounds(title);
        QVERIFY2(
            ink.right() > title->width() - 10 && ink.left() > title->width() / 3,
            qPrintable(
                QStringLiteral("title drawn at %1..%2 of %3").arg(ink.left()).arg(ink.right()).arg(title->width())));
        QVERIFY(page->adminNote()->isVisible());
        QVERIFY(!page->permissionArea()->isVisible());
        QVERIFY(!page->deleteButton()->isVisible());
        QVERIFY(page->addUserButton()->isVisible());
    }

    // Two rows leave a required value blank, and the third is complete but uses a name the server
    // already has. They expect different notices yet the same outcome: an open dialog and no new
    // account.
    void refusedAddsKeepTheDialogWithWhatWasTyped_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("notice");
        QTest::newRow("blank user name") << "   "
                                         << "pw-1"
                                         << "اسم المستخدم وكلمة المرور إلزاميان";
        QTest::newRow("blank password") << "sara"
                                        << "  "
                                        << "اسم المستخدم وكلمة المرور إلزاميان";
        QTest::newRow("name taken") << "admin"
                                    << "pw-1"
                                    << "فشل إضافة المستخدم. قد يكون اسم المستخدم موجود بالفعل.";
    }

    void refusedAddsKeepTheDialogWithWhatWasTyped()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, notice);
        Session session;
        UserManagementPage *page = openUsers(session);
        QPointer<AppDialog> dialog = addThroughDialog(page, QStringLiteral("سارة"), username, password);
        // The first eight characters are enough to recognise the notice, and the comparison then
        // covers the whole text. The taken name, for instance, is awaited by its first word and
        // the start of the second.
        QCOMPARE(waitForNotice(page, notice.left(8)), notice);
        QVERIFY(dialog && dialog->isVisible());
        // The text must be exactly as typed: the row with three blanks still shows three blanks,
        // not a trimmed field.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("NewUserName"))->text(), username);
        QCOMPARE(int(await(UserAccountsApi::getUsers()).size()), 1);
        // A refused add leaves the dialog open, so it is closed here before the session ends.
        dialog->reject();
    }

    // Runs one account through its whole life on the checklist: none, three keys, all 39, 38, and
    // none again. Each state is read from the server after the save has ended, because the ticks
    // on screen change before that.
    void anEditorIsAddedAndEveryTickIsStored()
    {
        Session session;
        UserManagementPage *page = openUsers(session);
        // The display name is blank and still accepted, since only the user name and password are
        // required. " sara " must be stored as "sara", the name the lookup below uses.
        QPointer<AppDialog> dialog =
            addThroughDialog(page, QStringLiteral("  "), QStringLiteral(" sara "), QStringLiteral(" pw-sara "));
        // Either state counts as closed: the pointer is null if the dialog was destroyed, or it is
        // merely hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 10000);
        std::optional<AppUser> sara = storedUser(QStringLiteral("sara"));
        QVERIFY(sara);
        QCOMPARE(sara->role, QStringLiteral("editor"));
        // A new editor starts with no keys at all, so every right has to be given by hand.
        QVERIFY(sara->permissions.isEmpty());
        // The password was sent trimmed.
        QCOMPARE(await(ApiSession::login(QStringLiteral("sara"), QStringLiteral("pw-sara"))).username,
                 QStringLiteral("sara"));
        // The check above signed in as sara. The administrator has to sign in again before the
        // page can go on changing accounts.
        await(session.app->userProvider()->login(TestSupport::LocalServer::adminUsername(),
                                                 TestSupport::LocalServer::adminPassword()));

        // selectUser is retried because the new account may not have reached the page's list yet.
        QTRY_VERIFY(page->selectUser(sara->id));
        QVERIFY(page->permissionArea()->isVisible());
        QVERIFY(page->deleteButton()->isVisible());
        QCOMPARE(page->checklistModel()->rowCount(), 39);

        // Three ticks in a row, before the first save has come back: all three are stored.
        PermissionChecklistModel *model = page->checklistModel();
        // Setting the check state does what a click on the box does, and each change starts a
        // save. A save built from the list as last received would lose the ticks made in between.
        model->setData(model->index(0, PermissionChecklistModel::Label), Qt::Checked, Qt::CheckStateRole);
        model->setData(model->index(34, PermissionChecklistModel::Label), Qt::Checked, Qt::CheckStateRole);
        model->setData(model->index(5, PermissionChecklistModel::Label), Qt::Checked, Qt::CheckStateRole);
        waitUntilSaved(page, sara->id);
        // The keys are stored in the order they were ticked and not in row order: rows 0, 34 and 5
        // give the settings key before the client one.
        QCOMPARE(storedUser(QStringLiteral("sara"))->permissions,
                 (QStringList{Permissions::editInvoices, Permissions::viewSettings, Permissions::addClient}));
        // The password is never sent back: sara still signs in with hers.
        QCOMPARE(await(ApiSession::login(QStringLiteral("sara"), QStringLiteral("pw-sara"))).username,
                 QStringLiteral("sara"));
        await(session.app->userProvider()->login(TestSupport::LocalServer::adminUsername(),
                                                 TestSupport::LocalServer::adminPassword()));

        QTRY_VERIFY(page->selectUser(sara->id));
        page->selectAllButton()->click();
        waitUntilSaved(page, sara->id);
        // The whole list is compared, order included, so select-all must write the keys in the
        // catalogue's order.
        QCOMPARE(storedUser(QStringLiteral("sara"))->permissions, UserAccounts::allKeys());
        QCOMPARE(storedUser(QStringLiteral("sara"))->permissions.size(), 39);

        QTRY_VERIFY(page->selectUser(sara->id));
        // Row 2 is the key for deleting invoices. Removing it from 39 must leave 38, with that key
        // missing and no other change.
        model->setData(model->index(2, PermissionChecklistModel::Label), Qt::Unchecked, Qt::CheckStateRole);
        waitUntilSaved(page, sara->id);
        const QStringList left = storedUser(QStringLiteral("sara"))->permissions;
        QCOMPARE(left.size(), 38);
        QVERIFY(!left.contains(Permissions::deleteInvoices));
        QTRY_VERIFY(page->selectUser(sara->id));
        // After selecting the user again, the checklist is checked against the saved state. Row 3
        // is read as well, to show that the neighbour of the cleared row kept its tick.
        QCOMPARE(model->data(model->index(2, PermissionChecklistModel::Label), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        QCOMPARE(model->data(model->index(3, PermissionChecklistModel::Label), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));

        page->removeAllButton()->click();
        waitUntilSaved(page, sara->id);
        QVERIFY(storedUser(QStringLiteral("sara"))->permissions.isEmpty());
    }

    // Covers two barriers that work separately: the menu hides what the user may not open, and the
    // server refuses the call even when it is made without the menu.
    void anEditorWithoutTheKeyIsKeptOutByTheMenuAndByTheServer()
    {
        Session session;
        AppUser editor(QStringLiteral("u-editor"), QStringLiteral("omar"), QStringLiteral("pw-omar"),
                       QStringLiteral("عمر"), QStringLiteral("editor"), true,
                       {QString::fromLatin1(Permissions::viewBank)});
        await(UserAccountsApi::addUser(editor));
        session.app->userProvider()->logout();
        await(session.app->userProvider()->login(QStringLiteral("omar"), QStringLiteral("pw-omar")));

        // Collects the titles this user can reach. Visibility is decided for a whole group at a
        // time, so a hidden group takes all its entries with it.
        QStringList reachable;
        for (const AppScreens::MenuSection &section : AppScreens::menu())
            for (const auto &group : section)
                if (group.shown(*session.app->userProvider()))
                    for (const auto &entry : group.entries)
                        reachable << entry.title;
        // The bank entry has to be present. Without this check, a menu that showed nothing would
        // pass the two absence checks below.
        QVERIFY(reachable.contains(QStringLiteral("البنك")));
        QVERIFY(!reachable.contains(QStringLiteral("الإعدادات")));
        QVERIFY(!reachable.contains(QStringLiteral("إدارة المستخدمين")));

        // The server refuses what the key guards and what administrators alone may do.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(ApiService::getBackupSchedule()));
        // These calls go straight to the server and skip every screen, so only its own check can
        // stop them.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(UserAccountsApi::getUsers()));
        QVERIFY_THROWS_EXCEPTION(ApiException, await(ApiService::clearAllData()));
    }

    // Deletes an editor through the dialog first, then tries the administrator's own account,
    // which has to be refused before any question is asked.
    void deletesAskFirstAndTheLastAdministratorStays()
    {
        Session session;
        // Added before the page opens, so that its first load already brings both accounts.
        await(UserAccountsApi::addUser(AppUser(QStringLiteral("u-1"), QStringLiteral("nour"), QStringLiteral("pw"),
                                               QStringLiteral("نور"), QStringLiteral("editor"), true, {})));
        UserManagementPage *page = openUsers(session);
        QCOMPARE(page->userTable()->model()->rowCount(), 2);
        QVERIFY(page->selectUser(QStringLiteral("u-1")));
        page->deleteButton()->click();
        ConfirmDialog *dialog = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(dialog);
        // The question uses the display name and not the user name, so it reads "نور" and not
        // "nour".
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("هل أنت متأكد من حذف المستخدم \"نور\"؟"));
        QVERIFY(answerConfirmation(true));
        // The row goes only after the server has answered, so the count is awaited. The lookup
        // that follows confirms the delete on the server too.
        QTRY_COMPARE_WITH_TIMEOUT(page->userTable()->model()->rowCount(), 1, 10000);
        QVERIFY(!storedUser(QStringLiteral("nour")));

        // Neither one's own account nor the last active administrator can go.
        const QString adminId = session.app->userProvider()->currentUser()->id;
        // The account to delete and the signed-in account are the same id here. No refusal would
        // come back as nullopt and be compared as an empty string, which fails.
        QCOMPARE(UserAccounts::deleteRefusal(session.app->userProvider()->users(), adminId, adminId)
                     .value_or(QString()),
                 QStringLiteral("لا يمكن حذف المستخدم الحالي"));
        // Called directly because the administrator's card hides its delete button. It relies on
        // the selection having moved to the administrator once the editor's row was gone.
        await(page->confirmDelete(*page->selectedUser()));
        QCOMPARE(waitForNotice(page, QStringLiteral("لا يمكن")), QStringLiteral("لا يمكن حذف المستخدم الحالي"));
        // The refusal comes in place of the question, so no confirmation may be open.
        QVERIFY(!ShellTest::openDialog<ConfirmDialog>());
        QVERIFY(storedUser(QStringLiteral("admin")));
    }
};

// The moc output below has to follow the class, as its Q_OBJECT stands in a .cpp file.
PUBLISHING_TEST(UserManagementTest)
#include "user_management_test.moc"
