// How the backups tab writes sizes and dates: the unit boundaries, and dates with and
// without a zone, with a blank or "T", and texts that are no date at all.
#include "domain/backup_format.h"
#include "support/test_registry.h"

#include <QTest>

class BackupFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void size_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << qint64(0) << "0 B";
        QTest::newRow("just below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
        QTest::newRow("one and a half") << qint64(1536) << "1.5 KB";
        QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("many megabytes") << qint64(5LL * 1048576 + 524288) << "5.5 MB";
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
        QTest::newRow("with T") << "2024-03-05T07:08:00" << "2024-03-05 07:08";
        QTest::newRow("with a blank") << "2024-03-05 07:08:00" << "2024-03-05 07:08";
        QTest::newRow("fraction of a second") << "2024-03-05T07:08:59.123456" << "2024-03-05 07:08";
        QTest::newRow("without seconds") << "2024-03-05T07:08" << "2024-03-05 07:08";
        QTest::newRow("UTC marker") << "2024-03-05T07:08:00Z" << "2024-03-05 07:08";
        QTest::newRow("offset east to UTC") << "2024-03-05T01:30:00+02:00" << "2024-03-04 23:30";
        QTest::newRow("offset west to UTC") << "2024-12-31T23:15:00-01:00" << "2025-01-01 00:15";
        QTest::newRow("offset without colon") << "2024-03-05T07:08:00+0530" << "2024-03-05 01:38";
        QTest::newRow("fraction and zone") << "2024-03-05T07:08:00.5Z" << "2024-03-05 07:08";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no date") << "yesterday" << "yesterday";
        QTest::newRow("impossible day") << "2024-02-30T10:00:00" << "2024-02-30T10:00:00";
        QTest::newRow("impossible hour") << "2024-03-05T25:00:00" << "2024-03-05T25:00:00";
        QTest::newRow("two blanks") << "2024-03-05  07:08:00" << "2024-03-05  07:08:00";
    }

    void date()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(BackupFormat::date(text), expected);
    }
};

PUBLISHING_TEST(BackupFormatTest)
#include "backup_format_test.moc"
