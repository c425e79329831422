// The settings screen against the project's own server: its five tabs, the company profile
// and logo reaching a printed header, the login configuration changed and then used to sign
// in, and the clearing of all data behind its typed confirmation with the stores reloaded.
#include "admin_fixture.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"

#include "domain/permission_catalogue.h"
#include "models/app_user.h"
#include "models/publishing_client_model.h"
#include "providers/app_settings_provider.h"
#include "providers/publishing_provider.h"
#include "screens/admin/backup_list.h"
#include "screens/admin/backup_tab.h"
#include "screens/admin/publishing_settings_page.h"
#include "screens/admin/server_settings_tab.h"
#include "services/reports/list_reports.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"
#include "support/typing.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUuid>

using namespace AdminTest;
using TestSupport::await;

namespace {
// Writes a 40 by 20 image of nothing but red. The plain colour matters: the header test finds the
// logo in the PDF by looking for red ink.
QString writeRedLogo(const QString &folder)
{
    const QString path = folder + QStringLiteral("/logo.png");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(path);
    return path;
}

// The clear-all tab's confirmation, opened by its button; null when it does not come.
AppDialog *openClearDataConfirmation(PublishingSettingsPage *page)
{
    // The dialog is found by its type, so no other AppDialog should be open when this is called.
    page->tabs()->setCurrentIndex(PublishingSettingsPage::ClearDataTab);
    page->clearDataButton()->click();
    return ShellTest::waitForDialog<AppDialog>();
}

// Finds the field by its object name. The dialog is dereferenced unchecked, so callers verify it
// before they come here.
QLineEdit *confirmationField(AppDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("ClearDataConfirmField"));
}
} // namespace

class SettingsTabsTest : public QObject
{
    Q_OBJECT
private slots:
    // Follows the life of the tabs as well as their titles: the server and backup tabs exist only
    // while selected, and each visit builds a new one.
    void fiveTabsInOrderWithTheChartSlotAndFreshServerAndBackupTabs()
    {
        Session session;
        auto *page = session.show(session.newSettingsPage());
        QTabWidget *tabs = page->tabs();
        const QStringList titles{"بيانات الشركة", "إعداد السيرفر", "مسح بيانات البرنامج", "دليل الحسابات",
                                 "النسخ الاحتياطي"};
        // The count is compared before the loop, so an extra tab fails too, and not just a wrong
        // title among the first five.
        QCOMPARE(tabs->count(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(tabs->tabText(i), titles.at(i));
        QCOMPARE(tabs->currentIndex(), 0);

        // The accounting screens put their own widget in the chart slot.
        auto *chart = new QLabel(QStringLiteral("شجرة الحسابات"));
        // The page must hand back this very widget, not a copy or a wrapper around it.
        page->setChartOfAccountsTab(chart);
        QCOMPARE(page->chartOfAccountsTab(), chart);

        // Neither tab exists before its first visit, so any caller has to select the tab before
        // using its pointer.
        QVERIFY(!page->serverTab() && !page->backupTab());
        tabs->setCurrentIndex(PublishingSettingsPage::ServerTab);
        // A QPointer turns null when its object is destroyed, which is how the checks below see
        // that a tab is gone without touching freed memory.
        QPointer<ServerSettingsTab> firstServerTab = page->serverTab();
        QVERIFY(firstServerTab);
        tabs->setCurrentIndex(PublishingSettingsPage::BackupsTab);
        QPointer<BackupTab> firstBackupTab = page->backupTab();
        QVERIFY(firstBackupTab);
        // Leaving the tab need not destroy it at once, so the check is repeated while the event
        // loop runs.
        QTRY_VERIFY(!firstServerTab);
        // The backup tab loads its list and its schedule separately. Both have to end before the
        // tab is left, so that it is not dropped in the middle of a request.
        QTRY_VERIFY_WITH_TIMEOUT(!firstBackupTab->isLoading() && !firstBackupTab->isLoadingSchedule(), 10000);
        tabs->setCurrentIndex(PublishingSettingsPage::ServerTab);
        QVERIFY(page->serverTab());
        QTRY_VERIFY(!firstBackupTab);
    }
};

class CompanyTabTest : public QObject
{
    Q_OBJECT
private slots:
    // Follows one save the whole way: typed in the form, read back from the server, seen in the
    // shared provider, and at last found in a generated PDF. Each stage could fail while the
    // earlier ones still pass.
    void profileStyleAndLogoAreStoredAndPrintedInTheHeader()
    {
        Session session;
        session.waitForConfiguration();
        auto *page = session.show(session.newSettingsPage());
        // The reset button doubles as the sign of a custom logo: hidden while the built-in one is
        // in use, shown once another is picked.
        QVERIFY(!page->resetLogoButton()->isVisible());

        const QString logoPath = writeRedLogo(session.env.path());
        // Stands in for the system's file dialog, which would wait for a person. The lambda copies
        // the path, so it does not depend on the local variable.
        FilePickers::setOverride({.openFile = [logoPath](const QString &, const QString &) { return logoPath; }});
        page->pickLogoButton()->click();
        QTRY_VERIFY(page->resetLogoButton()->isVisible());

        // Outer blanks are cut and the inner line break is kept: two blanks on either side go, and
        // the stored name is still two lines.
        retype(page->headerLine(0).field, QStringLiteral("  دار الريحان\nللنشر  "));
        retype(page->headerLine(1).field, QStringLiteral("12 شارع النيل"));
        retype(page->headerLine(2).field, QStringLiteral("0233445566"));
        retype(page->headerLine(3).field, QStringLiteral("info@rayhan.example"));
        // The slider announces its new value inside setValue, so the label can be compared
        // straight away with no wait.
        page->headerLine(0).size->setValue(22);
        QCOMPARE(page->headerLine(0).sizeLabel->text(), QStringLiteral("22"));
        page->headerLine(2).bold->setChecked(true);
        page->saveButton()->click();
        QCOMPARE(waitForNotice(page, QStringLiteral("تم حفظ")), QStringLiteral("تم حفظ الإعدادات بنجاح"));
        QVERIFY(page->saveButton()->isEnabled());

        // Read from the server and not from the page, which would show the typed text even if
        // nothing had been sent.
        const QJsonObject stored = await(ApiService::getSettings());
        QCOMPARE(stored.value("company_name").toString(), QStringLiteral("دار الريحان\nللنشر"));
        QCOMPARE(stored.value("address").toString(), QStringLiteral("12 شارع النيل"));
        QCOMPARE(stored.value("phone").toString(), QStringLiteral("0233445566"));
        QCOMPARE(stored.value("email").toString(), QStringLiteral("info@rayhan.example"));
        // value_or folds a missing logo into an empty one, so both count as having no logo. The
        // check after the reset relies on the same rule.
        QVERIFY(!await(ApiService::getCompanyLogo()).value_or(QString()).isEmpty());
        AppSettingsProvider *identity = session.app->appSettingsProvider();
        // The provider must carry the new style as soon as the save is reported, without a restart
        // or a second load.
        QCOMPARE(identity->nameFontSize(), 22);
        QVERIFY(identity->phoneBold());

        // The printed header shows the saved name and the red logo.
        const QByteArray pdf = await(ListReports::generatePublishingPurchaseReport({}));
        // Only the first line of the name is searched for, because the saved name breaks before
        // its last word. Both sides go through compact() so that they are compared in the same
        // form.
        const QString text = TestSupport::compact(TestSupport::pdftotextPages(pdf).join(QString()));
        QVERIFY2(text.contains(TestSupport::compact(QStringLiteral("دار الريحان"))), qPrintable(text));
        TestSupport::PdfReader reader(pdf);
        // Looks at page 0 alone. The bounds stay empty when no red is drawn, so this fails if the
        // built-in logo or none was printed.
        QVERIFY(!TestSupport::inkBounds(reader, 0, Qt::red).isEmpty());

        // Back to the built-in logo at once.
        page->resetLogoButton()->click();
        QCOMPARE(waitForNotice(page, QStringLiteral("الافتراضي")), QStringLiteral("تم استعادة الشعار الافتراضي"));
        QVERIFY(!page->resetLogoButton()->isVisible());
        // The save button is not pressed between the reset and this read: resetting clears the
        // server's copy by itself.
        QVERIFY(await(ApiService::getCompanyLogo()).value_or(QString()).isEmpty());
    }

    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // for each row. The second row, two blanks, a line break and a blank, shows that a line break
    // does not count as text.
    void aBlankNameSendsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks and a line break") << QStringLiteral("  \n ");
    }

    // Compares the server's name before and after, so a save that reported the error but still
    // sent the blank name would be caught.
    void aBlankNameSendsNothing()
    {
        QFETCH(QString, name);
        Session session;
        session.waitForConfiguration();
        auto *page = session.show(session.newSettingsPage());
        const QString before = await(ApiService::getSettings()).value("company_name").toString();
        retype(page->headerLine(0).field, name);
        // Ctrl+Enter saves from the field, where Enter writes a line break.
        QVERIFY(ShellTest::activate(session.app->window()));
        // Keys go to the focused widget of the active window, so the window is activated first and
        // the field focused second. In another order the shortcut could go elsewhere.
        page->headerLine(0).field->setFocus();
        ShellTest::pressKey(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(waitForNotice(page, QStringLiteral("اسم الشركة")), QStringLiteral("يرجى إدخال اسم الشركة"));
        // The refusal comes before any sending, so the page must not be left in its saving state.
        QVERIFY(!page->isSaving());
        QCOMPARE(await(ApiService::getSettings()).value("company_name").toString(), before);
    }

    // Checks the change by signing in with it, since the password cannot be read back from the
    // form.
    void loginConfigurationIsChangedThenUsedToSignIn()
    {
        Session session;
        // Waits before the page is built, because the user name is compared at once below, with no
        // retry.
        session.waitForConfiguration();
        auto *page = session.show(session.newSettingsPage());
        QCOMPARE(page->usernameField()->text(), QStringLiteral("admin"));
        // The field starts empty and does not hold the current password. An empty field therefore
        // has to mean "unchanged", which the second save below proves.
        QVERIFY(page->passwordField()->text().isEmpty());
        QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);

        // Both values are typed with blanks around them and must be stored without: " boss " signs
        // in as "boss", and the password loses its two blanks on each side.
        retype(page->usernameField(), QStringLiteral(" boss "));
        retype(page->passwordField(), QStringLiteral("  new-secret-1  "));
        page->saveButton()->click();
        QCOMPARE(waitForNotice(page, QStringLiteral("تم حفظ")), QStringLiteral("تم حفظ الإعدادات بنجاح"));

        AppUser boss = await(ApiSession::login(QStringLiteral("boss"), QStringLiteral("new-secret-1")));
        QCOMPARE(boss.username, QStringLiteral("boss"));
        // The old pair has to stop working. Otherwise the save would have added a second login
        // beside the first instead of changing it.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(ApiSession::login(QStringLiteral("admin"),
                                                                       TestSupport::LocalServer::adminPassword())));

        // An empty password field keeps the password. The first save's notice goes first, or
        // it would pass for the second's while that one is still sending.
        if (SnackBar *shown = SnackBar::current(page)) shown->dismiss();
        QTRY_VERIFY(!SnackBar::current(page));
        // Cleared explicitly, so the second save runs with an empty field whatever the first one
        // left in it.
        page->passwordField()->clear();
        page->saveButton()->click();
        QCOMPARE(waitForNotice(page, QStringLiteral("تم حفظ")), QStringLiteral("تم حفظ الإعدادات بنجاح"));
        // The notice may appear before the page leaves its saving state, so that state is awaited
        // separately before the next login.
        QTRY_VERIFY(!page->isSaving());
        boss = await(ApiSession::login(QStringLiteral("boss"), QStringLiteral("new-secret-1")));
        QCOMPARE(boss.username, QStringLiteral("boss"));
    }
};

class ClearDataTest : public QObject
{
    Q_OBJECT
private slots:
    // The last row holds the right word followed by another, so a check for "contains the word"
    // would wrongly let it through. The whole text has to match.
    void anyOtherWordKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("another word") << QStringLiteral("حذف");
        QTest::newRow("word inside more") << QStringLiteral("مسح الكل");
    }

    // A wrong word must neither clear the data nor close the dialog, so that the user can correct
    // it in place.
    void anyOtherWordKeepsTheDialogOpen()
    {
        QFETCH(QString, typed);
        Session session;
        auto *page = session.show(session.newSettingsPage());
        // A notice left from opening the session is removed first, so that the one awaited below
        // can only come from the dialog.
        if (SnackBar *shown = SnackBar::current(page)) shown->dismiss();
        QTRY_VERIFY(!SnackBar::current(page));
        AppDialog *dialog = openClearDataConfirmation(page);
        QVERIFY(dialog);
        QLineEdit *field = confirmationField(dialog);
        TestSupport::typeText(field, typed);
        dialog->findChild<QPushButton *>(QStringLiteral("ClearDataConfirmButton"))->click();
        QCOMPARE(waitForNotice(page, QStringLiteral("للتأكيد")), QStringLiteral("يرجى كتابة \"مسح\" للتأكيد"));
        QVERIFY(dialog->isVisible());
        // The refusal leaves the dialog open, so the test has to close it. Cancel is used here,
        // which also shows that the way out still works after a refusal.
        dialog->findChild<QPushButton *>(QStringLiteral("ClearDataCancelButton"))->click();
        QTRY_VERIFY(!ShellTest::openDialog<AppDialog>());
    }

    // Checks the server and the in-memory store separately, as either could be emptied without the
    // other.
    void theWordWithBlanksClearsEverythingAndTheStoresReload()
    {
        Session session;
        PublishingClient client;
        // The id is made here and not by the server, so the client is sent complete.
        client.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        client.companyName = QStringLiteral("مكتبة النيل");
        client.managerName = QStringLiteral("أحمد");
        client.mobile1 = QStringLiteral("0100");
        await(ApiService::addClient(client));
        PublishingProvider *store = session.app->publishingProvider();
        // The client was sent through ApiService and not through the store, so the store has to
        // load it from the server. Seeing it there first gives the last check its meaning: a store
        // that never loaded would also be empty.
        QTRY_VERIFY_WITH_TIMEOUT(!store->isLoading() && store->clients().size() == 1, 10000);

        auto *page = session.show(session.newSettingsPage());
        AppDialog *dialog = openClearDataConfirmation(page);
        QVERIFY(dialog);
        QLineEdit *field = confirmationField(dialog);
        // The dialog gives its field the focus itself. Waiting for that also keeps the typing
        // below from starting too early.
        QTRY_VERIFY(field->hasFocus());
        // One blank on each side is ignored, and Return confirms just as the button does.
        TestSupport::typeText(field, QStringLiteral(" مسح "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(waitForNotice(page, QStringLiteral("بنجاح")), QStringLiteral("تم مسح جميع البيانات بنجاح"));
        QVERIFY(page->clearDataButton()->isEnabled());
        // Asks the server directly, so a client gone only from the screen would not pass.
        QVERIFY(await(ApiService::getClients(false)).isEmpty());
        // The store that held the client reads the server again.
        QTRY_VERIFY_WITH_TIMEOUT(store->clients().isEmpty(), 10000);
    }
};

// What hands out or replaces the whole database, and the administrator's own login, are the
// administrator's alone: an editor holding the settings key sees the server's Arabic refusal
// on the screen, and nothing changes.
class AdministratorsOnlyTest : public QObject
{
    Q_OBJECT
private slots:
    // Tries four guarded actions in turn as an editor: changing the login, clearing the data,
    // restoring a backup and downloading one. It then signs in as the administrator to show that
    // the login, the client and the backup are still there.
    void editorsSeeTheRefusalAndNothingChanges()
    {
        const QString refusal = QStringLiteral("هذه العملية متاحة لمدير النظام فقط");
        Session session;
        PublishingClient client;
        client.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        client.companyName = QStringLiteral("مكتبة النيل");
        client.managerName = QStringLiteral("أحمد");
        client.mobile1 = QStringLiteral("0100");
        await(ApiService::addClient(client));
        // The file name is kept for the download attempt further down. The client and this backup
        // are also what the final counts of 1 look for.
        const QString backup = await(ApiService::createDbBackup()).file;
        QVERIFY(!backup.isEmpty());
        // The account holds the settings key and no other, so a refusal below comes from not being
        // an administrator and not from a missing way into the screen.
        await(
            UserAccountsApi::addUser(AppUser(QStringLiteral("u-editor"), QStringLiteral("omar"),
                                             QStringLiteral("pw-omar"), QStringLiteral("عمر"), QStringLiteral("editor"),
                                             true, {QString::fromLatin1(Permissions::viewSettings)})));
        // The account had to be created by the administrator, so the switch to the editor comes
        // only now. Every step from here to the last login runs with the editor's rights.
        session.app->userProvider()->logout();
        await(session.app->userProvider()->login(QStringLiteral("omar"), QStringLiteral("pw-omar")));
        session.waitForConfiguration();
        auto *page = session.show(session.newSettingsPage());

        // The company profile is theirs to save; the login goes only when they change it.
        retype(page->headerLine(0).field, QStringLiteral("دار المحرر"));
        page->saveButton()->click();
        QCOMPARE(waitForNotice(page, QStringLiteral("تم حفظ")), QStringLiteral("تم حفظ الإعدادات بنجاح"));
        // The next save must not start while this one is still running.
        QTRY_VERIFY(!page->isSaving());
        retype(page->passwordField(), QStringLiteral("mine-now"));
        page->saveButton()->click();
        // The earlier success notice may still be showing. Waiting for the refusal's own words
        // tells the two apart.
        QCOMPARE(waitForNotice(page, refusal), refusal);
        QTRY_VERIFY(!page->isSaving());

        AppDialog *dialog = openClearDataConfirmation(page);
        QVERIFY(dialog);
        QLineEdit *field = confirmationField(dialog);
        QTRY_VERIFY(field->hasFocus());
        TestSupport::typeText(field, QStringLiteral("مسح"));
        QTest::keyClick(field, Qt::Key_Return);
        // The notice is a fixed opening followed by the server's reason. Both parts are checked,
        // so neither a bare error nor a different reason passes.
        const QString clearing = waitForNotice(page, QStringLiteral("حدث خطأ أثناء مسح البيانات: "));
        QVERIFY2(clearing.startsWith(QStringLiteral("حدث خطأ أثناء مسح البيانات: ")) && clearing.contains(refusal),
                 qPrintable(clearing));
        // A failed clearing must give the button back, or the user could not try again.
        QTRY_VERIFY(page->clearDataButton()->isEnabled());

        page->tabs()->setCurrentIndex(PublishingSettingsPage::BackupsTab);
        BackupTab *tab = page->backupTab();
        // The list must have arrived with its single backup, because the restore below addresses
        // row 0.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->isLoading() && tab->databaseBackups().size() == 1, 10000);
        // The notice from the clearing attempt contains the same refusal text. Left up, it would
        // satisfy the next wait before the restore had been answered.
        if (SnackBar *shown = SnackBar::current(tab)) shown->dismiss();
        QTRY_VERIFY(!SnackBar::current(tab));
        tab->databaseList()->trigger(0, BackupList::Restore);
        // Restoring asks first, and the server is reached only after a yes, so the confirmation
        // has to be accepted for the refusal to appear.
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, refusal), QStringLiteral("خطأ: ") + refusal);
        QTRY_VERIFY(!tab->isBusy());
        QTemporaryDir folder;
        // The folder picker answers with an empty temporary folder, so any file the refused
        // download wrote would be found there.
        FilePickers::setOverride({.openFile = {}, .folder = [&folder](const QString &) { return folder.path(); }});
        // The restore and the download are refused in the same words, so the first notice goes
        // before the second is awaited.
        if (SnackBar *shown = SnackBar::current(tab)) shown->dismiss();
        QTRY_VERIFY(!SnackBar::current(tab));
        tab->downloadBackup(backup);
        QCOMPARE(waitForNotice(tab, refusal), QStringLiteral("خطأ: ") + refusal);
        // A refused download must leave nothing behind, not even an empty or partial file.
        QVERIFY(QDir(folder.path()).isEmpty());

        // The administrator's login, the data and the backups are as they were.
        QCOMPARE(await(ApiSession::login(TestSupport::LocalServer::adminUsername(),
                                         TestSupport::LocalServer::adminPassword()))
                     .username,
                 TestSupport::LocalServer::adminUsername());
        // Read with the administrator's session from the login just above, as the editor's rights
        // might not cover these lists.
        QCOMPARE(int(await(ApiService::getClients(false)).size()), 1);
        QCOMPARE(int(await(ApiService::listBackups()).entries.size()), 1);
    }
};

// The classes use Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// their definitions.
PUBLISHING_TEST(SettingsTabsTest)
PUBLISHING_TEST(CompanyTabTest)
PUBLISHING_TEST(ClearDataTest)
PUBLISHING_TEST(AdministratorsOnlyTest)
#include "settings_page_test.moc"
