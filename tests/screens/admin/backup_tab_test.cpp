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
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QUuid>

using namespace AdminTest;
using TestSupport::await;

namespace {
BackupTab *openBackupTab(Session &session)
{
    auto *page = session.show(session.newSettingsPage());
    page->tabs()->setCurrentIndex(PublishingSettingsPage::BackupsTab);
    BackupTab *tab = page->backupTab();
    (void)QTest::qWaitFor([tab] { return !tab->isLoading() && !tab->isLoadingSchedule(); }, 10000);
    return tab;
}

void addClient(const QString &name)
{
    PublishingClient client;
    client.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    client.companyName = name;
    client.managerName = QStringLiteral("مدير");
    client.mobile1 = QStringLiteral("0100");
    await(ApiService::addClient(client));
}

int clientCount()
{
    return int(await(ApiService::getClients(false)).size());
}

void answerFolder(const QString &folder)
{
    FilePickers::setOverride({.openFile = {}, .folder = [folder](const QString &) { return folder; }});
}
} // namespace

class BackupTabTest : public QObject
{
    Q_OBJECT
private slots:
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
        QCOMPARE(waitForNotice(tab, QStringLiteral("تحميلها")),
                 QStringLiteral("تم إنشاء النسخة وتحميلها في: ") + folder.path());
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(tab->databaseBackups().size(), 1);
        QVERIFY(tab->databaseList()->isVisible());
        QCOMPARE(tab->databaseHeading()->text(), QStringLiteral("نسخ احتياطية لقاعدة البيانات (1)"));
        const QString name = tab->databaseBackups().first().name;
        QFile saved(folder.filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray dump = saved.readAll();
        QVERIFY(dump.contains("INSERT"));

        // Restored from the server's copy: the client added after it is gone again.
        addClient(QStringLiteral("مكتبة بعد النسخة"));
        QCOMPARE(clientCount(), 2);
        tab->databaseList()->trigger(0, BackupList::Restore);
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, QStringLiteral("استرجاع")), QStringLiteral("تم استرجاع قاعدة البيانات بنجاح"));
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(clientCount(), 1);

        // Restored from the downloaded file.
        addClient(QStringLiteral("مكتبة ثالثة"));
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
        const int listed = int(tab->databaseBackups().size());
        tab->databaseList()->trigger(0, BackupList::Delete);
        QVERIFY(answerConfirmation(false));
        QTest::qWait(100);
        QCOMPARE(int(tab->databaseBackups().size()), listed);
        tab->databaseList()->trigger(0, BackupList::Delete);
        QVERIFY(answerConfirmation(true));
        QTRY_COMPARE_WITH_TIMEOUT(int(tab->databaseBackups().size()), listed - 1, 10000);
        QCOMPARE(int(await(ApiService::listBackups()).size()), listed - 1);
    }

    void downloadsNeverReplaceAFileSilently()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        const QString name = await(ApiService::createDbBackup()).file;
        await(tab->loadBackups());
        QTemporaryDir folder;
        QFile existing(folder.filePath(name));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
        answerFolder(folder.path());

        tab->databaseList()->trigger(0, BackupList::Download);
        QVERIFY(answerConfirmation(false));
        QTest::qWait(200);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("mine"));
        existing.close();

        tab->databaseList()->trigger(0, BackupList::Download);
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, QStringLiteral("الحفظ")),
                 QStringLiteral("تم الحفظ في: \u200E") + folder.path() + "/" + name);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QVERIFY(existing.readAll().contains("INSERT"));
    }

    void refusedOrUnsafeDownloadsWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not on the server") << QStringLiteral("missing.sql");
        QTest::newRow("leads out of the folder") << QStringLiteral("../escape.sql");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }

    void refusedOrUnsafeDownloadsWriteNothing()
    {
        QFETCH(QString, name);
        Session session;
        BackupTab *tab = openBackupTab(session);
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("inside"));
        QVERIFY(QDir().mkpath(folder));
        answerFolder(folder);
        tab->downloadBackup(name);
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
        QTest::qWait(200);
        QVERIFY(!tab->isBusy());
        QVERIFY(await(ApiService::listBackups()).isEmpty());
    }

    void theDailyScheduleIsSavedFromTheSwitchAndTheTimePicker()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        QVERIFY(!tab->autoBackupEnabled());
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
        QTRY_COMPARE_WITH_TIMEOUT(await(ApiService::getBackupSchedule()).minute, 45, 10000);
        schedule = await(ApiService::getBackupSchedule());
        QCOMPARE(schedule.hour, 23);

        tab->autoBackupSwitch()->click();
        QCOMPARE(waitForNotice(tab, QStringLiteral("تعطيل")), QStringLiteral("تم تعطيل النسخ الاحتياطي التلقائي"));
        QCOMPARE(await(ApiService::getBackupSchedule()).enabled, false);
    }

    void fullBackupMadeListedDownloadedRestoredAndDeleted()
    {
        Session session;
        BackupTab *tab = openBackupTab(session);
        QVERIFY(!tab->fullList()->isVisible());
        addClient(QStringLiteral("مكتبة في النسخة الكاملة"));

        tab->createFullButton()->click();
        // Right to left, ".env" reads as written, its point first.
        auto *question = ShellTest::waitForDialog<ConfirmDialog>();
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
        const auto written = [](QString text) { return text.remove(QChar(u'\u200E')); };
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
        QVERIFY(entry.version != QStringLiteral("?"));

        QTemporaryDir folder;
        answerFolder(folder.path());
        tab->fullList()->trigger(0, BackupList::Download);
        QCOMPARE(waitForNotice(tab, QStringLiteral("الحفظ")),
                 QStringLiteral("تم الحفظ في: \u200E") + folder.path() + "/" + entry.name + ".tar.gz");
        QVERIFY(QFileInfo(folder.filePath(entry.name + ".tar.gz")).size() > 0);

        addClient(QStringLiteral("مكتبة بعد النسخة الكاملة"));
        tab->fullList()->trigger(0, BackupList::Restore);
        QVERIFY(answerConfirmation(true));
        QCOMPARE(waitForNotice(tab, QStringLiteral("الاستعادة")), QStringLiteral("تمت الاستعادة الكاملة بنجاح"));
        QCOMPARE(SnackBar::current(tab)->durationMs(), SnackBar::longDurationMs);
        QTRY_VERIFY(!tab->isBusy());
        QCOMPARE(clientCount(), 1);

        tab->fullList()->trigger(0, BackupList::Delete);
        QVERIFY(answerConfirmation(true));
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
        TestSupport::ScriptedServer server;
        TestSupport::ClientSandbox sandbox;
        int reloads = 0;
        std::unique_ptr<BackupTab> tab;

        explicit Scripted(const QByteArray &listing)
        {
            server.script("GET", "/api/backup/list", 200, listing);
            server.script("GET", "/api/backup/full-list", 200, R"({"backups": []})");
            server.script("GET", "/api/backup/schedule", 200, R"({"enabled": false, "hour": 2, "minute": 0})");
            sandbox.connect(server.apiBase(), QStringLiteral("header.payload.signature"));
            tab = std::make_unique<BackupTab>([this] { ++reloads; });
            tab->show();
            (void)QTest::qWaitForWindowExposed(tab.get());
            (void)QTest::qWaitFor([this] { return !tab->isLoading() && !tab->isLoadingSchedule(); }, 10000);
        }
    };

private slots:
    // A listing with a value the client cannot read shows no backup made up of it.
    void anUnreadableListingShowsNoBackup()
    {
        Scripted s(R"({"databases": [{"name": "db_1.sql", "size": "12 KB"}]})");
        QVERIFY(s.tab->databaseBackups().isEmpty());
        QVERIFY(s.tab->emptyText()->isVisible());
        QVERIFY(!s.tab->databaseList()->isVisible());
    }

    void restoreAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("reloads");
        QTest::newRow("restored") << 200 << QByteArray(R"({"message": "تم الاسترجاع", "backup": "b.sql"})")
                                  << QStringLiteral("تم الاسترجاع") << 1;
        QTest::newRow("restored, no message") << 200 << QByteArray("{}") << QStringLiteral("تمت الاستعادة بنجاح") << 1;
        // The server replaced its data all the same: the stores read it again.
        QTest::newRow("restored, message unreadable")
            << 200 << QByteArray(R"({"message": 5})")
            << QStringLiteral("خطأ: رد غير متوقع من السيرفر: قيمة الحقل \"message\" من نوع غير صحيح") << 1;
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
        s.server.script("POST", "/api/backup/restore-db", status, answer);
        s.tab->databaseList()->trigger(0, BackupList::Restore);
        QVERIFY(answerConfirmation(true));
        QTRY_VERIFY(!s.tab->isBusy() && SnackBar::current(s.tab.get()));
        QCOMPARE(SnackBar::current(s.tab.get())->text(), notice);
        QCOMPARE(s.reloads, reloads);
    }
};

PUBLISHING_TEST(BackupTabTest)
PUBLISHING_TEST(BackupAnswersTest)
#include "backup_tab_test.moc"
