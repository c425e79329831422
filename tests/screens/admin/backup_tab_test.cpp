// The backups tab against the project's own server: database backups made and downloaded
// to a folder, restored from the list and from a file, deleted; downloads that are refused
// or would replace a file; the daily schedule; full backups made, listed, downloaded,
// restored and deleted. Against a scripted server: answers the client cannot read.
#include "admin_fixture.h"

#include "models/publishing_client_model.h"
#include "screens/admin/backup_list.h"
#include "screens/admin/backup_tab.h"
#include "screens/admin/publishing_settings_page.h"
#include "support/client_sandbox.h"
#include "support/reading_order.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QUuid>

using namespace AdminTest;
using TestSupport::await;

namespace {
// Shows the settings page, switches it to the backups tab and returns once both the listing and
// the schedule have stopped loading, or after ten seconds. The result of the wait is dropped, so a
// load that never ends shows up only in the caller's own checks.
BackupTab *openBackupTab(Session &session)
{
    auto *page = session.show(session.newSettingsPage());
    page->tabs()->setCurrentIndex(PublishingSettingsPage::BackupsTab);
    BackupTab *tab = page->backupTab();
    (void)QTest::qWaitFor([tab] { return !tab->isLoading() && !tab->isLoadingSchedule(); }, 10000);
    return tab;
}

// Adds a client through the service rather than the screens. The tests use clients as witnesses:
// one added before a backup must survive its restore, one added after it must vanish. The fresh id
// keeps repeated calls from colliding.
void addClient(const QString &name)
{
    PublishingClient client;
    client.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    client.companyName = name;
    client.managerName = QStringLiteral("مدير");
    client.mobile1 = QStringLiteral("0100");
    await(ApiService::addClient(client));
}

// Asks the server anew on each call, so the number tells what the database holds after a restore
// and not what a store in the client still remembers.
int clientCount()
{
    return int(await(ApiService::getClients(false)).size());
}

// Makes the folder picker answer at once with this folder; an empty string plays a picker that was
// dismissed. The answer stays in force until it is replaced or the Session's destructor clears it.
void answerFolder(const QString &folder)
{
    FilePickers::setOverride({.openFile = {}, .folder = [folder](const QString &) { return folder; }});
}
} // namespace

// Each test opens its own Session and counts on starting with no clients and no backups, since the
// checks compare with fixed numbers.
class BackupTabTest : public QObject
{
    Q_OBJECT
private slots:
    // Follows the client count through the steps: one client when the backup is made, two after
    // another is added, one again after the restore. The same is then repeated with the downloaded
    // file in place of the server's copy.
    void databaseBackupMadeDownloadedRestoredAndDeleted()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        QVERIFY(tab->databaseBackups().isEmpty());
        QVERIFY(tab->emptyText()->isVisible());
        QCOMPARE(tab->emptyText()->text(), QStringLiteral("لا توجد نسخ احتياطية بعد"));

        addClient(QStringLiteral("مكتبة قبل النسخة"));
        QTemporaryDir folder;
        answerFolder(folder.path());
        tab->createDbButton()->click();
        // Waiting for a part of the notice and then comparing the whole means that a wrong notice
        // fails with the text that was on screen.
        const QString notice = waitForNotice(tab, QStringLiteral("تحميلها"));
        // The left-to-right mark before the path keeps its leading slash at the left inside the
        // right-to-left sentence. The next check looks at how the path is laid out, where an empty
        // answer means that it reads correctly.
        QCOMPARE(notice, QStringLiteral("تم إنشاء النسخة وتحميلها في: \u200E") + folder.path());
        QCOMPARE(TestSupport::readsLeftToRight(notice, folder.path(), tab->font()), QString());
        // The notice alone does not prove that the tab has finished, so the list is read only once
        // the tab is idle.
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(tab->databaseBackups().size(), 1);
        QVERIFY(tab->databaseList()->isVisible());
        QCOMPARE(tab->databaseHeading()->text(), QStringLiteral("نسخ احتياطية لقاعدة البيانات (1)"));
        const QString name = tab->databaseBackups().first().name;
        QFile saved(folder.filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray dump = saved.readAll();
        // An INSERT shows that the saved file is a dump with rows in it, not an empty file or an
        // error answer.
        QVERIFY(dump.contains("INSERT"));

        // Restored from the server's copy: the client added after it is gone again.
        addClient(QStringLiteral("مكتبة بعد النسخة"));
        QCOMPARE(clientCount(), 2);
        // Row 0 is the only row at this point, so it is the backup made above.
        tab->databaseList()->trigger(0, BackupList::Restore);
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, QStringLiteral("استرجاع")), QStringLiteral("تم استرجاع قاعدة البيانات بنجاح"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(clientCount(), 1);

        // Restored from the downloaded file.
        addClient(QStringLiteral("مكتبة ثالثة"));
        // The path is given only when the picker is asked for SQL files; with another filter the
        // empty answer acts as a dismissal. The function refers to the local file object, so it
        // can be used only while this test runs.
        FilePickers::setOverride({.openFile = [&](const QString &, const QString &filter) {
            return filter.contains(QStringLiteral("*.sql")) ? saved.fileName() : QString();
        }});
        tab->restoreDbFileButton()->click();
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, QStringLiteral("استرجاع")), QStringLiteral("تم استرجاع قاعدة البيانات بنجاح"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(clientCount(), 1);

        // Deleted after its confirmation; a cancelled one stays. (Each restore kept a backup
        // of what it replaced, which the tab lists once it reloads.)
        await(tab->loadBackups());
        // The number is read at run time because the restores above added backups of their own;
        // the checks below are relative to it.
        const int listed = int(tab->databaseBackups().size());
        tab->databaseList()->trigger(0, BackupList::Delete);
        QVERIFY(answerConfirmation(false));
        // A cancelled deletion gives no event to wait for, so a short fixed wait gives a deletion
        // sent by mistake time to show.
        QTest::qWait(100);
        QCOMPARE(int(tab->databaseBackups().size()), listed);
        tab->databaseList()->trigger(0, BackupList::Delete);
        QVERIFY(answerConfirmation(true));
        QTRY_COMPARE_WITH_TIMEOUT(int(tab->databaseBackups().size()), listed - 1, 10000);
        // Asks the server itself, so that a row dropped only from the tab's list would not pass.
        QCOMPARE(int(await(ApiService::listBackups()).entries.size()), listed - 1);
    }

    // Plants a file with the backup's own name in the chosen folder, then downloads twice.
    // Cancelling the question must leave the content "mine"; confirming it must put the dump in
    // its place.
    void downloadsNeverReplaceAFileSilently()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        // Made through the service so that nothing is downloaded yet. The tab has no part in this,
        // so its list has to be loaded again before row 0 exists.
        const QString name = await(ApiService::createDbBackup()).file;
        await(tab->loadBackups());
        QTemporaryDir folder;
        QFile existing(folder.filePath(name));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        // Closing writes the content to disk before the tab looks at the file, and lets the same
        // object be opened again for reading below.
        existing.close();
        answerFolder(folder.path());

        tab->databaseList()->trigger(0, BackupList::Download);
        // A true result also proves that the question was asked: without a dialog
        // answerConfirmation returns false and the test stops here.
        QVERIFY(answerConfirmation(false));
        QTest::qWait(200);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("mine"));
        // An open QFile cannot be opened a second time, so it is closed before the download that
        // replaces the file.
        existing.close();

        tab->databaseList()->trigger(0, BackupList::Download);
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, QStringLiteral("الحفظ")),
                 QStringLiteral("تم الحفظ في: \u200E") + folder.path() + "/" + name);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QVERIFY(existing.readAll().contains("INSERT"));
    }

    // The first name is well formed but unknown to the server. The other two would lead out of the
    // chosen folder: "../escape.sql" to a file beside it, ".." to its parent.
    void refusedOrUnsafeDownloadsWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not on the server") << QStringLiteral("missing.sql");
        QTest::newRow("leads out of the folder") << QStringLiteral("../escape.sql");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }

    // The chosen folder lies one level inside the temporary one, so "../escape.sql" would land at
    // a known place that can be checked and is removed with the rest.
    void refusedOrUnsafeDownloadsWriteNothing()
    {
        QFETCH(QString, name);
        Session session;
        BackupTab *tab = openBackupTab(session);
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("inside"));
        QVERIFY(QDir().mkpath(folder));
        answerFolder(folder);
        // Called directly, because no row of the list carries these names.
        tab->downloadBackup(name);
        // The three names must end in the same notice, whether the server or the client turned the
        // download down.
        QCOMPARE(waitForNotice(tab, QStringLiteral("خطأ")), QStringLiteral("خطأ: فشل التحميل"));
        QVERIFY(QDir(folder).isEmpty());
        QVERIFY(!QFile::exists(parent.filePath(QStringLiteral("escape.sql"))));
    }

    void aDismissedFolderPickerSendsNothing()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        answerFolder(QString());
        tab->createDbButton()->click();
        // Nothing is expected to happen, so there is no condition to wait on; the pause gives a
        // wrongly sent request time to reach the server.
        QTest::qWait(200);
        QVERIFY(!tab->isBusy());
        // The folder is asked for before the backup is made, so a dismissed picker must leave no
        // backup on the server either.
        QVERIFY(await(ApiService::listBackups()).entries.isEmpty());
    }

    // Checks each change twice, on the tab and by reading the schedule back from the server:
    // switched on at 02:00, moved to 23:45, switched off.
    void theDailyScheduleIsSavedFromTheSwitchAndTheTimePicker()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        QVERIFY(!tab->autoBackupEnabled());
        // The time button is shown only while the daily backup is on.
        QVERIFY(!tab->timeButton()->isVisible());

        tab->autoBackupSwitch()->click();
        QCOMPARE(waitForNotice(tab, QStringLiteral("التلقائي")),
                 QStringLiteral("تم تفعيل النسخ الاحتياطي التلقائي على السيرفر"));
        QVERIFY(tab->timeButton()->isVisible());
        QCOMPARE(tab->timeButton()->text(), QStringLiteral("02:00"));
        BackupSchedule schedule = await(ApiService::getBackupSchedule());
        QCOMPARE(schedule.enabled, true);
        QCOMPARE(schedule.hour, 2);

        tab->timeButton()->click();
        AppDialog *picker = ShellTest::waitForDialog<AppDialog>();
        QVERIFY(picker);
        picker->findChild<QTimeEdit *>(QStringLiteral("AutoBackupTimeEdit"))->setTime(QTime(23, 45));
        picker->accept();
        QTRY_COMPARE(tab->timeButton()->text(), QStringLiteral("23:45"));
        // The button's text may change before the save has reached the server, so the schedule is
        // asked for again on each try until the minute is 45.
        QTRY_COMPARE_WITH_TIMEOUT(await(ApiService::getBackupSchedule()).minute, 45, 10000);
        schedule = await(ApiService::getBackupSchedule());
        QCOMPARE(schedule.hour, 23);

        tab->autoBackupSwitch()->click();
        // The waited-for word must be one that only this notice has. The notice for switching on
        // also holds the word used above, so waiting for that one could be met by the old notice.
        QCOMPARE(waitForNotice(tab, QStringLiteral("تعطيل")), QStringLiteral("تم تعطيل النسخ الاحتياطي التلقائي"));
        QCOMPARE(await(ApiService::getBackupSchedule()).enabled, false);
    }

    // The picker is typed into as the button writes the time: Western digits, hour first.
    void theBackupTimeIsTyped()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        tab->autoBackupSwitch()->click();
        QCOMPARE(waitForNotice(tab, QStringLiteral("التلقائي")),
                 QStringLiteral("تم تفعيل النسخ الاحتياطي التلقائي على السيرفر"));
        tab->timeButton()->click();
        AppDialog *picker = ShellTest::waitForDialog<AppDialog>();
        QVERIFY(picker);
        auto *editor = picker->findChild<QTimeEdit *>(QStringLiteral("AutoBackupTimeEdit"));
        QVERIFY(editor);
        // The typed digits below rely on the field having taken the focus as the dialog opened,
        // with the hour as the current section.
        QTRY_VERIFY(editor->hasFocus());
        // The time editor shows its text in an inner line edit, which is where the digits and
        // their place can be read.
        auto *text = editor->findChild<QLineEdit *>();
        QCOMPARE(text->text(), QStringLiteral("02:00"));
        // Centred in the box, not pressed against its left edge.
        const QRect ink = TestSupport::inkBounds(text);
        // The middle of the drawn digits may be off by an eighth of the width: in a field 80 wide,
        // it must lie between 30 and 50.
        QVERIFY2(qAbs(ink.center().x() - text->width() / 2) <= text->width() / 8,
                 qPrintable(QStringLiteral("text at %1-%2 of %3").arg(ink.left()).arg(ink.right()).arg(text->width())));

        // No colon is typed: two digits fill the hour and the editor moves on to the minutes, so
        // "0330" becomes 03:30.
        QTest::keyClicks(editor, QStringLiteral("0330"));
        QCOMPARE(text->text(), QStringLiteral("03:30"));
        QCOMPARE(editor->time(), QTime(3, 30));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(tab->timeButton()->text(), QStringLiteral("03:30"));
        QTRY_COMPARE_WITH_TIMEOUT(await(ApiService::getBackupSchedule()).minute, 30, 10000);
        QCOMPARE(await(ApiService::getBackupSchedule()).hour, 3);

        // Opened again, it starts from the time chosen, written the same way.
        tab->timeButton()->click();
        picker = ShellTest::waitForDialog<AppDialog>();
        QVERIFY(picker);
        editor = picker->findChild<QTimeEdit *>(QStringLiteral("AutoBackupTimeEdit"));
        QCOMPARE(editor->findChild<QLineEdit *>()->text(), QStringLiteral("03:30"));
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("2305"));
        // Proves that the editor had taken the new time; otherwise the unchanged button after
        // Escape would say nothing about the edit being discarded.
        QCOMPARE(editor->time(), QTime(23, 5));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(!picker->isVisible());
        QCOMPARE(tab->timeButton()->text(), QStringLiteral("03:30"));
    }

    // Uses the client count as the database test does: the client added before the full backup
    // stays and the one added after it goes. The layout of the question and of the notice is
    // checked along the way, while each is still on screen.
    void fullBackupMadeListedDownloadedRestoredAndDeleted()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        QVERIFY(!tab->fullList()->isVisible());
        addClient(QStringLiteral("مكتبة في النسخة الكاملة"));

        tab->createFullButton()->click();
        // Right to left, ".env" reads as written, its point first.
        auto *question = ShellTest::waitForDialog<ConfirmDialog>();
        // The dialog is only read here and stays open; answerConfirmation finds it again and
        // clicks its button.
        QVERIFY(question);
        QCOMPARE(TestSupport::readsLeftToRight(question->messageLabel()->text(), QStringLiteral(".env"),
                                               question->messageLabel()->font()),
                 QString());
        QVERIFY(answerConfirmation(true));
        const QString made = waitForNotice(tab, QStringLiteral("الكاملة"));
        QVERIFY2(made.startsWith(QStringLiteral("تم إنشاء النسخة الكاملة بنجاح\nالحجم: ")), qPrintable(made));
        QVERIFY(made.contains(QStringLiteral("\nالمسار: ")));
        // The size reads "8.3 KB", not "KB 8.3"; the path starts with its slash at the left.
        const QStringList madeLines = made.split(QLatin1Char('\n'));
        const QFont noticeFont = SnackBar::current(tab)->font();
        // Removes the invisible left-to-right marks, leaving the characters a reader sees.
        const auto written = [](QString text) { return text.remove(QChar(u'\u200E')); };
        // Cuts the label off the second line, so "الحجم: 8.3 KB" leaves "8.3 KB". The layout check
        // below gets the line with its marks, since they affect the order in which it is drawn.
        const QString size = written(madeLines.at(1).mid(QStringLiteral("الحجم: ").size()));
        QVERIFY2(size.endsWith(QStringLiteral(" KB")) || size.endsWith(QStringLiteral(" MB")), qPrintable(size));
        QCOMPARE(TestSupport::readsLeftToRight(madeLines.at(1), size, noticeFont), QString());
        const QString path = written(madeLines.at(2).mid(QStringLiteral("المسار: ").size()));
        QVERIFY(!path.isEmpty());
        QCOMPARE(TestSupport::readsLeftToRight(madeLines.at(2), path, noticeFont), QString());
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(tab->fullBackups().size(), 1);
        QCOMPARE(tab->fullHeading()->text(), QStringLiteral("النسخ الكاملة المحفوظة على السيرفر (1)"));
        const BackupEntry entry = tab->fullBackups().first();
        QVERIFY(BackupFormat::fullDetails(entry).startsWith(QStringLiteral("v")));
        // The check above looks only at the first letter of the details, so a version given as a
        // bare question mark has to be ruled out here.
        QVERIFY(entry.version != QStringLiteral("?"));

        QTemporaryDir folder;
        answerFolder(folder.path());
        tab->fullList()->trigger(0, BackupList::Download);
        // The list shows the backup's bare name; the saved file gets ".tar.gz" added to it.
        QCOMPARE(waitForNotice(tab, QStringLiteral("الحفظ")),
                 QStringLiteral("تم الحفظ في: \u200E") + folder.path() + "/" + entry.name + ".tar.gz");
        QVERIFY(QFileInfo(folder.filePath(entry.name + ".tar.gz")).size() > 0);

        addClient(QStringLiteral("مكتبة بعد النسخة الكاملة"));
        tab->fullList()->trigger(0, BackupList::Restore);
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, QStringLiteral("الاستعادة")), QStringLiteral("تمت الاستعادة الكاملة بنجاح"));
        // The notice of a full restore stays up for the long duration.
        QCOMPARE(SnackBar::current(tab)->durationMs(), SnackBar::longDurationMs);
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(clientCount(), 1);

        tab->fullList()->trigger(0, BackupList::Delete);
        QVERIFY(answerConfirmation(true));
        // The list need not end up empty: one other entry may remain, as long as the backup made
        // here is gone.
        QTRY_VERIFY_WITH_TIMEOUT(tab->fullBackups().size() < 2 && !tab->fullBackups().contains(entry), 10000);
    }
};

// The tab alone against a scripted server that lists one database backup, no full backup
// and the schedule as the server sends it.
class BackupAnswersTest : public QObject
{
    Q_OBJECT

    struct Scripted
    {
        // The order of the members matters: they are destroyed from last to first, so the tab goes
        // while the server, the sandbox and the counter its callback writes to still exist.
        TestSupport::ScriptedServer server;
        TestSupport::ClientSandbox sandbox;
        int reloads = 0;
        std::unique_ptr<BackupTab> tab;

        explicit Scripted(const QByteArray &listing, const QByteArray &fullListing = R"({"backups": []})")
        {
            // The answers are in place before the tab is created, because it starts loading on its
            // own.
            list(listing, fullListing);
            sandbox.connect(server.apiBase(), QStringLiteral("header.payload.signature"));
            // Stands in for reloading the application's stores and counts how often the tab asks
            // for it.
            tab = std::make_unique<BackupTab>([this] { ++reloads; });
            tab->show();
            (void)QTest::qWaitForWindowExposed(tab.get());
            (void)QTest::qWaitFor([this] { return !tab->isLoading() && !tab->isLoadingSchedule(); }, 10000);
        }
        // From now on the server lists these (and forgets what it was asked).
        void list(const QByteArray &listing, const QByteArray &fullListing)
        {
            // Clearing drops the scripted answers too, so all three are set again here, and an
            // answer for a POST has to be scripted after this call.
            server.clear();
            server.script("GET", "/api/backup/list", 200, listing);
            server.script("GET", "/api/backup/full-list", 200, fullListing);
            server.script("GET", "/api/backup/schedule", 200, R"({"enabled": false, "hour": 2, "minute": 0})");
        }
        // Counts requests by exact path, whatever their method, since the last call of list.
        int asked(const QString &path) const
        {
            int count = 0;
            for (const TestSupport::RecordedRequest &request : server.requests())
                count += request.path == path ? 1 : 0;
            return count;
        }
    };

private slots:
    // An entry the client cannot read hides only itself: the others are listed, and the list
    // says how many could not be read. A listing that is no list at all shows nothing.
    void unreadableEntriesHideOnlyThemselves_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QByteArray>("fullListing");
        QTest::addColumn<QStringList>("shown");
        // An empty note means that the line about unreadable entries must stay hidden.
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("fullShown");
        QTest::addColumn<QString>("fullNote");
        const QByteArray noFull = R"({"backups": []})";
        // A size must be a number: "12 KB" makes the first entry unreadable, while 1536 is
        // accepted.
        QTest::newRow("one size as text among two")
            << QByteArray(
                   R"({"databases": [{"name": "db_1.sql", "size": "12 KB"}, {"name": "db_2.sql", "size": 1536}]})")
            << noFull << QStringList{"db_2.sql"} << QStringLiteral("تعذرت قراءة نسخة واحدة في قائمة السيرفر")
            << QStringList() << QString();
        // The number 5 is no entry and the object has no name, so two are unreadable, and the note
        // uses the Arabic dual instead of a digit.
        QTest::newRow("none readable") << QByteArray(R"({"databases": [5, {"size": 1}]})") << noFull << QStringList()
                                       << QStringLiteral("تعذرت قراءة نسختين في قائمة السيرفر") << QStringList()
                                       << QString();
        // Four of the five cannot be read: a name that is a number, a text, a list and a null. The
        // note then gives the count as a digit.
        QTest::newRow("full backups")
            << QByteArray(R"({"databases": []})")
            << QByteArray(R"({"backups": [{"name": 7}, {"name": "full_1", "version": "1.0"}, "x", [], null]})")
            << QStringList() << QString() << QStringList{"full_1"}
            << QStringLiteral("تعذرت قراءة 4 نسخ في قائمة السيرفر");
        // An object where the list should be counts as no entries at all, so there is no note and
        // the tab says that there are no backups yet.
        QTest::newRow("listing not a list") << QByteArray(R"({"databases": {"name": "db_1.sql"}})") << noFull
                                            << QStringList() << QString() << QStringList() << QString();
    }
    // Checks that the lists, the notes, the headings and the empty text agree with one another for
    // each listing.
    void unreadableEntriesHideOnlyThemselves()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QByteArray, fullListing);
        QFETCH(QStringList, shown);
        QFETCH(QString, note);
        QFETCH(QStringList, fullShown);
        QFETCH(QString, fullNote);
        Scripted s(listing, fullListing);
        QTRY_COMPARE(s.asked(QStringLiteral("/api/backup/full-list")), 1);
        QTest::qWait(100);
        const auto names = [](const QList<BackupEntry> &entries) {
            QStringList list;
            for (const BackupEntry &entry : entries)
                list << entry.name;
            return list;
        };
        QCOMPARE(names(s.tab->databaseBackups()), shown);
        QCOMPARE(names(s.tab->fullBackups()), fullShown);
        QCOMPARE(s.tab->databaseList()->isVisible(), !shown.isEmpty());
        QCOMPARE(s.tab->fullList()->isVisible(), !fullShown.isEmpty());
        // "No backups yet" only when the server listed none.
        QCOMPARE(s.tab->emptyText()->isVisible(), shown.isEmpty() && note.isEmpty());
        QCOMPARE(s.tab->unreadableText()->isVisible(), !note.isEmpty());
        if (!note.isEmpty()) QCOMPARE(s.tab->unreadableText()->text(), note);
        QCOMPARE(s.tab->fullUnreadableText()->isVisible(), !fullNote.isEmpty());
        if (!fullNote.isEmpty()) {
            QCOMPARE(s.tab->fullUnreadableText()->text(), fullNote);
            QVERIFY(s.tab->fullHeading()->isVisible());
        }
        // The heading counts the entries that could be read: with two sent and one unreadable it
        // says 1.
        if (!shown.isEmpty())
            QCOMPARE(s.tab->databaseHeading()->text(),
                     QStringLiteral("نسخ احتياطية لقاعدة البيانات (%1)").arg(shown.size()));
    }

    // A success shows the server's message when that is a text that is not blank, and the tab's
    // own wording otherwise. A refusal shows the server's error after the error prefix, and the
    // stores are not reloaded.
    void restoreAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("reloads");
        QTest::newRow("restored") << 200 << QByteArray(R"({"message": "تم الاسترجاع", "backup": "b.sql"})")
                                  << QStringLiteral("تم الاسترجاع") << 1;
        QTest::newRow("restored, no message") << 200 << QByteArray("{}") << QStringLiteral("تمت الاستعادة بنجاح") << 1;
        // A 200 is done, whatever its body: the data was replaced and the stores read it again.
        QTest::newRow("restored, message a number")
            << 200 << QByteArray(R"({"message": 5})") << QStringLiteral("تمت الاستعادة بنجاح") << 1;
        QTest::newRow("restored, message blank")
            << 200 << QByteArray(R"({"message": " "})") << QStringLiteral("تمت الاستعادة بنجاح") << 1;
        QTest::newRow("restored, empty body") << 200 << QByteArray() << QStringLiteral("تمت الاستعادة بنجاح") << 1;
        QTest::newRow("restored, no JSON")
            << 200 << QByteArray("<html>ok</html>") << QStringLiteral("تمت الاستعادة بنجاح") << 1;
        QTest::newRow("restored, a list") << 200 << QByteArray("[]") << QStringLiteral("تمت الاستعادة بنجاح") << 1;
        QTest::newRow("refused") << 403 << QByteArray(R"({"error": "هذه العملية متاحة لمدير النظام فقط"})")
                                 << QStringLiteral("خطأ: هذه العملية متاحة لمدير النظام فقط") << 0;
    }

    void restoreAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, notice);
        QFETCH(int, reloads);
        Scripted s(R"({"databases": [{"name": "db_1.sql", "size": 1536, "date": "2024-03-05T07:08:00"}]})");
        QCOMPARE(s.tab->databaseBackups().size(), 1);
        // Scripted after the tab has loaded, since building the fixture clears earlier scripts.
        s.server.script("POST", "/api/backup/restore-db", status, answer);
        s.tab->databaseList()->trigger(0, BackupList::Restore);
        QVERIFY(answerConfirmation(true));
        // Waits for both conditions: there is no current notice until the first one is shown, and
        // the lines below use it without checking.
        QTRY_VERIFY(!s.tab->isBusy() && SnackBar::current(s.tab.get()));
        QCOMPARE(SnackBar::current(s.tab.get())->text(), notice);
        QCOMPARE(SnackBar::current(s.tab.get())->kind(),
                 status == 200 ? SnackBar::Kind::Success : SnackBar::Kind::Error);
        // One reload for each 200 and none for the refusal, so a refused restore leaves the stores
        // as they were.
        QCOMPARE(s.reloads, reloads);
    }

    // Each restore keeps a backup of what it replaced, and a full one brings back the backups
    // it holds: after either, both lists show what the server now lists.
    void bothListsReadAgainAfterARestore_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("database restore") << false;
        QTest::newRow("full restore") << true;
    }
    void bothListsReadAgainAfterARestore()
    {
        QFETCH(bool, full);
        // No Session here clears the picker's answer in its destructor, so the guard does it, also
        // when a failed check leaves the test early.
        const auto unpick = qScopeGuard([] { FilePickers::clearOverride(); });
        QTemporaryDir dir;
        Scripted s(R"({"databases": []})", R"({"backups": [{"name": "full_1", "version": "1.0"}]})");
        QTRY_COMPARE(s.tab->fullBackups().size(), 1);
        QVERIFY(s.tab->emptyText()->isVisible());
        // Changes what the server lists while the tab still shows the old lists, and starts the
        // request count again. New rows can therefore come only from a reading made after the
        // restore.
        s.list(R"({"databases": [{"name": "before_restore.sql", "size": 10}, {"name": "kept.sql", "size": 20}]})",
               R"({"backups": [{"name": "full_1", "version": "1.0"}, {"name": "full_0", "version": "1.0"}]})");
        if (full) {
            s.server.script("POST", "/api/backup/full-restore", 200, R"({"message": "تمت الاستعادة الكاملة بنجاح"})");
            s.tab->fullList()->trigger(0, BackupList::Restore);
        } else {
            s.server.script("POST", "/api/backup/restore-db-file", 200, R"({"message": "تم"})");
            const QString path = dir.filePath(QStringLiteral("mine.sql"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The content does not matter, as the scripted server answers the same for whatever is
            // sent; the file only has to exist.
            file.write("SELECT 1;");
            file.close();
            FilePickers::setOverride({.openFile = [path](const QString &, const QString &) { return path; }});
            s.tab->restoreDbFileButton()->click();
        }
        QVERIFY(answerConfirmation(true));
        // The database list grows from none to two and the full list from one to two, so a tab
        // that read only one of them again would fail here.
        QTRY_COMPARE_WITH_TIMEOUT(s.tab->databaseBackups().size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.tab->fullBackups().size(), 2, 10000);
        QVERIFY(!s.tab->isLoading());
        QVERIFY(s.tab->databaseList()->isVisible());
        QVERIFY(!s.tab->emptyText()->isVisible());
        QCOMPARE(s.tab->databaseHeading()->text(), QStringLiteral("نسخ احتياطية لقاعدة البيانات (2)"));
        QCOMPARE(s.tab->fullHeading()->text(), QStringLiteral("النسخ الكاملة المحفوظة على السيرفر (2)"));
        // Exactly one request for each list since the answers were changed: the restore must not
        // read them twice.
        QCOMPARE(s.asked(QStringLiteral("/api/backup/list")), 1);
        QCOMPARE(s.asked(QStringLiteral("/api/backup/full-list")), 1);
    }
};

// Both classes declare Q_OBJECT in this source file and not in a header, so the moc output has to
// be included after their definitions, as the last line does.
PUBLISHING_TEST(BackupTabTest)
PUBLISHING_TEST(BackupAnswersTest)
#include "backup_tab_test.moc"
