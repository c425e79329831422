// The server's backup answers as records: the two listings with their defaults, the daily
// schedule, what a backup made or a restore answers; and answers of the wrong kind, which
// fail naming the key instead of being read as 0 or left out.
#include "model_test_util.h"
#include "models/app_exception.h"
#include "models/backup_models.h"
#include "support/test_registry.h"

#include <QTest>
#include <functional>

using namespace ModelTest;

namespace {
// The default arguments equal what the readers fill in for missing keys (size 0, empty date,
// version "?"), so a row spells out just what its answer gives. Changing a reader's fallback means
// changing it here too.
BackupEntry entry(const QString &name, qint64 size = 0, const QString &date = {}, const QString &version = "?")
{
    return BackupEntry{.name = name, .size = size, .date = date, .version = version};
}

using Read = std::function<void(const QJsonObject &)>;
} // namespace

// The listing, schedule and failure slots are driven by tables. The listing rows carry a flag that
// picks the reader, while the failure rows carry the reader itself as a callable, so one body can
// check answers of different types.
class BackupRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void listings_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        // True sends the answer to the full backup readers, which look under "backups"; false to
        // the database readers, which look under "databases".
        QTest::addColumn<bool>("full");
        QTest::addColumn<QList<BackupEntry>>("expected");
        QTest::newRow("database backup") << json(
            R"({"databases":[{"name":"a.sql","size":1536,"date":"2024-03-05T07:08:00"}]})")
                                         << false << QList<BackupEntry>{entry("a.sql", 1536, "2024-03-05T07:08:00")};
        // A null size counts as missing and reads as 0, as the default of entry() expects.
        QTest::newRow("nothing but a name")
            << json(R"({"databases":[{"name":"b.sql","size":null}]})") << false << QList<BackupEntry>{entry("b.sql")};
        // 5000000000 is above 2147483647, the largest 32-bit int, so the size has to stay 64 bits
        // wide from the reader to the record.
        QTest::newRow("past the range of int") << json(R"({"databases":[{"name":"c.sql","size":5000000000}]})") << false
                                               << QList<BackupEntry>{entry("c.sql", 5000000000LL)};
        // The version may be a number or a text: 2 is kept as the text "2", while "1.0" in the
        // next row stays as written.
        QTest::newRow("version as a number") << json(R"({"backups":[{"name":"f","size":0,"date":"","version":2}]})")
                                             << true << QList<BackupEntry>{entry("f", 0, "", "2")};
        QTest::newRow("version as text") << json(R"({"backups":[{"name":"g","version":"1.0"}]})") << true
                                         << QList<BackupEntry>{entry("g", 0, "", "1.0")};
        // A full backup may lack its name, which then reads as empty. A database backup without
        // one fails, as a row of wrongKindsFail_data() shows.
        QTest::newRow("full backup without a name")
            << json(R"({"backups":[{"size":12}]})") << true << QList<BackupEntry>{entry("", 12)};
        // A missing list and a null list both mean no backups, not a broken answer.
        QTest::newRow("no list") << json("{}") << false << QList<BackupEntry>{};
        QTest::newRow("null list") << json(R"({"backups":null})") << true << QList<BackupEntry>{};
    }

    void listings()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, full);
        QFETCH(QList<BackupEntry>, expected);
        QCOMPARE(full ? fullBackupsOf(answer) : databaseBackupsOf(answer), expected);
        // Read entry by entry, a readable listing comes out the same, with nothing unread.
        QCOMPARE(full ? fullBackupListing(answer) : databaseBackupListing(answer), (BackupListing{expected, 0}));
    }

    void schedule_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("as the server sends it")
            << json(R"({"enabled":true,"hour":23,"minute":45})") << true << 23 << 45;
        // With nothing sent, the schedule is off and set to 02:00. The midnight row shows that a
        // sent hour of 0 is kept and not replaced by that 2.
        QTest::newRow("absent keys") << json("{}") << false << 2 << 0;
        QTest::newRow("midnight") << json(R"({"enabled":false,"hour":0,"minute":0})") << false << 0 << 0;
    }

    void schedule()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, enabled);
        QFETCH(int, hour);
        QFETCH(int, minute);
        const BackupSchedule read = BackupSchedule::fromMap(answer);
        QCOMPARE(read, (BackupSchedule{.enabled = enabled, .hour = hour, .minute = minute}));
        // The exact bytes are compared, so the first row must write
        // {"enabled":true,"hour":23,"minute":45}: no blanks, keys in this order, and the flag as a
        // word instead of 1.
        QCOMPARE(read.toJson().toJson(), QByteArray(R"({"enabled":)") + (enabled ? "true" : "false") + R"(,"hour":)"
                                             + QByteArray::number(hour) + R"(,"minute":)" + QByteArray::number(minute)
                                             + "}");
    }

    void answersOfWhatWasDone()
    {
        QCOMPARE(DatabaseBackupMade::fromMap(json(R"({"file":"backup_1.sql"})")).file, QStringLiteral("backup_1.sql"));
        const FullBackupMade made =
            FullBackupMade::fromMap(json(R"({"name":"f","size":8500,"path":"backups/f.tar.gz"})"));
        // The expected value is cast because QCOMPARE wants the same type on both sides and size
        // is 64 bits wide.
        QCOMPARE(made.size, qint64(8500));
        QCOMPARE(made.path, QStringLiteral("backups/f.tar.gz"));
        QCOMPARE(FullBackupMade::fromMap(json("{}")).size, qint64(0));
        QCOMPARE(FullBackupMade::fromMap(json("{}")).path, QString());
        QCOMPARE(RestoreAnswer::fromMap(json(R"({"message":"تم","backup":"x.sql"})")).message,
                 std::optional<QString>(QStringLiteral("تم")));
        // A missing message stays without a value, so a caller can tell it from an empty message.
        QVERIFY(!RestoreAnswer::fromMap(json("{}")).message);
    }

    void wrongKindsFail_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("key");
        // These wrappers drop the record that was read, since the rows care just about the
        // exception. They also give readers with different return types one common signature.
        const Read databases = [](const QJsonObject &a) { databaseBackupsOf(a); };
        const Read fulls = [](const QJsonObject &a) { fullBackupsOf(a); };
        const Read schedule = [](const QJsonObject &a) { BackupSchedule::fromMap(a); };
        const Read dbMade = [](const QJsonObject &a) { DatabaseBackupMade::fromMap(a); };
        const Read fullMade = [](const QJsonObject &a) { FullBackupMade::fromMap(a); };
        const Read restored = [](const QJsonObject &a) { RestoreAnswer::fromMap(a); };
        QTest::newRow("size as text") << databases << json(R"({"databases":[{"name":"a","size":"12"}]})") << "size";
        // A fraction is refused instead of being cut to 1, and the next row shows that a negative
        // whole number is refused too.
        QTest::newRow("size with a fraction")
            << databases << json(R"({"databases":[{"name":"a","size":1.5}]})") << "size";
        QTest::newRow("negative size") << fulls << json(R"({"backups":[{"name":"a","size":-1}]})") << "size";
        // The first element is good, yet the 5 after it fails the whole listing. An element has no
        // key of its own, so the failure names the list's key.
        QTest::newRow("element not an object") << databases << json(R"({"databases":[{"name":"a"},5]})") << "databases";
        QTest::newRow("listing not a list") << fulls << json(R"({"backups":{"name":"a"}})") << "backups";
        QTest::newRow("database backup without a name") << databases << json(R"({"databases":[{"size":1}]})") << "name";
        QTest::newRow("name as a number") << fulls << json(R"({"backups":[{"name":7}]})") << "name";
        QTest::newRow("date as a number") << fulls << json(R"({"backups":[{"date":20240305}]})") << "date";
        QTest::newRow("version as an object") << fulls << json(R"({"backups":[{"version":{}}]})") << "version";
        // This flag takes no number, while the isActive of AppUser reads 1 as true.
        QTest::newRow("enabled as 1") << schedule << json(R"({"enabled":1})") << "enabled";
        // 24 is the first hour out of range; 23 is read without failure in schedule_data().
        QTest::newRow("hour past the day") << schedule << json(R"({"hour":24})") << "hour";
        QTest::newRow("hour as text") << schedule << json(R"({"hour":"3"})") << "hour";
        QTest::newRow("negative minute") << schedule << json(R"({"minute":-1})") << "minute";
        // A name does not stand in for the missing "file", so the failure must point at "file".
        QTest::newRow("made without a file") << dbMade << json(R"({"name":"x.sql"})") << "file";
        QTest::newRow("made size as text") << fullMade << json(R"({"size":"8 KB"})") << "size";
        QTest::newRow("path as a list") << fullMade << json(R"({"path":[]})") << "path";
        QTest::newRow("message as a number") << restored << json(R"({"message":1})") << "message";
    }

    void wrongKindsFail()
    {
        QFETCH(Read, read);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, key);
        try {
            read(answer);
            // QFAIL records the failure and leaves the slot, so a reader that accepts a bad answer
            // cannot pass unnoticed.
            QFAIL("the answer was read");
        } catch (const FormatException &e) {
            // The key is looked for with its quotes, so "size" is not matched by a longer word
            // that happens to contain it.
            QVERIFY2(e.message().contains("\"" + key + "\""), qPrintable(e.message()));
        }
    }
};

PUBLISHING_TEST(BackupRecordsTest)
#include "backup_records_test.moc"
