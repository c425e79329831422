// How the backups tab writes sizes and dates: the unit boundaries, dates with and without a
// zone, with a blank or "T", and texts that are no date at all; the line under each name.
#include "domain/backup_format.h"
#include "support/reading_order.h"
#include "support/test_registry.h"

#include <QTest>

// Table-driven checks of the text functions in BackupFormat. Each _data slot fills a table, and Qt
// Test runs the slot of the matching name once per row, which fetches its columns by name. Size
// and date are tested alone first; the detail lines then join both, so a change to either format
// also shows up there. The reading order of the details and the check of file names follow as
// separate concerns.
class BackupFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void size_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << qint64(0) << "0 B";
        // Below 1024 the count is shown whole, without a decimal.
        QTest::newRow("just below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
        QTest::newRow("one and a half") << qint64(1536) << "1.5 KB";
        // The unit is picked from the byte count before rounding: 1048575 / 1024 is 1023.999,
        // which one decimal turns into 1024.0, still in KB.
        QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("many megabytes") << qint64(5LL * 1048576 + 524288) << "5.5 MB";
        // Megabytes are the largest unit, so 3 * 1024 gives 3072.0. The LL suffix keeps the
        // product, 3221225472, from overflowing a 32-bit int.
        QTest::newRow("gigabytes stay in megabytes") << qint64(3LL * 1024 * 1048576) << "3072.0 MB";
    }

    void size()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(BackupFormat::size(bytes), expected);
    }

    void date_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with T") << "2024-03-05T07:08:00"
                                << "2024-03-05 07:08";
        QTest::newRow("with a blank") << "2024-03-05 07:08:00"
                                      << "2024-03-05 07:08";
        // Seconds are cut, not rounded: 07:08:59 stays 07:08.
        QTest::newRow("fraction of a second") << "2024-03-05T07:08:59.123456"
                                              << "2024-03-05 07:08";
        QTest::newRow("without seconds") << "2024-03-05T07:08"
                                         << "2024-03-05 07:08";
        QTest::newRow("UTC marker") << "2024-03-05T07:08:00Z"
                                    << "2024-03-05 07:08";
        // A text with an offset is shown in UTC, so the day can change too: 01:30 less two hours
        // is 23:30 of the day before.
        QTest::newRow("offset east to UTC") << "2024-03-05T01:30:00+02:00"
                                            << "2024-03-04 23:30";
        // A western offset is added: 23:15 plus one hour passes midnight and the year's end.
        QTest::newRow("offset west to UTC") << "2024-12-31T23:15:00-01:00"
                                            << "2025-01-01 00:15";
        // 07:08 less 5:30 is 01:38; the offset is read without its colon as well.
        QTest::newRow("offset without colon") << "2024-03-05T07:08:00+0530"
                                              << "2024-03-05 01:38";
        QTest::newRow("fraction and zone") << "2024-03-05T07:08:00.5Z"
                                           << "2024-03-05 07:08";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no date") << "yesterday"
                                 << "yesterday";
        // February 2024 ends on the 29th. The text comes back untouched, not rolled over into
        // March.
        QTest::newRow("impossible day") << "2024-02-30T10:00:00"
                                        << "2024-02-30T10:00:00";
        QTest::newRow("impossible hour") << "2024-03-05T25:00:00"
                                         << "2024-03-05T25:00:00";
        QTest::newRow("two blanks") << "2024-03-05  07:08:00"
                                    << "2024-03-05  07:08:00";
    }

    void date()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(BackupFormat::date(text), expected);
    }

    void detailLines_data()
    {
        QTest::addColumn<BackupEntry>("entry");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("fullDetails");
        // The short line opens with a left-to-right mark (U+200E) and leaves the version out; the
        // full line has the version and no mark.
        QTest::newRow("complete")
            << BackupEntry{.name = "a.sql", .size = 1536, .date = "2024-03-05T07:08:00", .version = "2"}
            << QStringLiteral("\u200E1.5 KB - 2024-03-05 07:08") << "v2 - 1.5 KB - 2024-03-05 07:08";
        // An empty date leaves the separator standing, hence the trailing blank in both expected
        // texts.
        QTest::newRow("version as text") << BackupEntry{.name = "f", .version = "1.0"} << QStringLiteral("\u200E0 B - ")
                                         << "v1.0 - 0 B - ";
        // A missing version becomes "v?".
        QTest::newRow("nothing but a name")
            << BackupEntry{.name = "b.sql"} << QStringLiteral("\u200E0 B - ") << "v? - 0 B - ";
        QTest::newRow("date that is no date") << BackupEntry{.name = "c", .size = 5, .date = "yesterday"}
                                              << QStringLiteral("\u200E5 B - yesterday") << "v? - 5 B - yesterday";
    }

    void detailLines()
    {
        QFETCH(BackupEntry, entry);
        QFETCH(QString, details);
        QFETCH(QString, fullDetails);
        QCOMPARE(BackupFormat::details(entry), details);
        QCOMPARE(BackupFormat::fullDetails(entry), fullDetails);
    }

    // In the right-to-left cell the details read as written, "32.9 KB - 2026-12-17 00:36", not
    // "KB - 2026-12-17 00:36 32.9".
    void detailsReadLeftToRight()
    {
        BackupEntry entry;
        // 33690 / 1024 is 32.9004, shown as 32.9.
        entry.size = 33690;
        entry.date = QStringLiteral("2026-12-17T00:36:00");
        const QString details = BackupFormat::details(entry);
        // The mark is invisible, so it is taken out before the wording is compared.
        QCOMPARE(QString(details).remove(QChar(u'\u200E')), QStringLiteral("32.9 KB - 2026-12-17 00:36"));
        // The helper's empty string is the passing result.
        QCOMPARE(TestSupport::readsLeftToRight(details, QStringLiteral("32.9 KB - 2026-12-17 00:36"), QFont()),
                 QString());
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("dump") << "backup_2024-03-05_07-08-00.sql" << true;
        QTest::newRow("Arabic") << "نسخة.sql" << true;
        // Two dots are refused only as the whole name, not inside a longer one.
        QTest::newRow("dots inside") << "a..b" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "../x.sql" << false;
        QTest::newRow("backslash") << "..\\x.sql" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        // Joined from pieces because a NUL inside a plain literal would end the string there.
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
    }

    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(BackupFormat::isSafeName(name), safe);
    }
};

PUBLISHING_TEST(BackupFormatTest)
#include "backup_format_test.moc"
