// The switches: every environment variable the client or the server reads names a switch of its
// side's one table, and every switch is read the same way ("0" turns its piece off, nothing else
// does).
#include "platform/switches.h"
#include "support/test_registry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cstdlib>

class SwitchesTest : public QObject
{
    Q_OBJECT
private slots:
    // Each side reads its switches through its one table; the server's settings that are not
    // switches are read where they are used.
    void everyVariableReadIsASwitchOfTheTable_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("settings");
        QTest::newRow("client") << QStringLiteral("src") << QStringLiteral("/src/platform/switches.h") << QStringList();
        QTest::newRow("server") << QStringLiteral("server/src") << QStringLiteral("/server/src/switches.h")
                                << QStringList{QStringLiteral("PUBLISHING_ADMIN_PASSWORD")};
    }
    void everyVariableReadIsASwitchOfTheTable()
    {
        QFETCH(QString, folder);
        QFETCH(QString, table);
        QFETCH(QStringList, settings);
        // A variable is read by its name written as a string; comments may name it freely.
        const QRegularExpression name(QStringLiteral("\"(PUBLISHING_[A-Z_]+)\""));
        QSet<QString> named;
        QDirIterator files(QStringLiteral(PUBLISHING_SOURCE_DIR "/") + folder,
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        int read = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            ++read;
            for (auto match = name.globalMatch(text); match.hasNext();) {
                const QString found = match.next().captured(1);
                if (settings.contains(found)) continue;
                named.insert(found);
                // Read through the table only: no second way of reading a switch.
                QVERIFY2(file.fileName().endsWith(table),
                         qPrintable(found + QStringLiteral(" named in ") + file.fileName()));
            }
        }
        QVERIFY(read > 50);
        QVERIFY(!named.isEmpty());
        if (folder == QStringLiteral("src")) {
            QSet<QString> switches;
            for (const char *variable : Switches::kAll)
                switches.insert(QString::fromLatin1(variable));
            QCOMPARE(named, switches);
        }
    }

    void onlyZeroTurnsAPieceOff_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("unset") << QByteArray() << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("empty") << QByteArray("") << true;
        QTest::newRow("off") << QByteArray("off") << true;
    }
    void onlyZeroTurnsAPieceOff()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, on);
        for (const char *variable : Switches::kAll) {
            const QByteArray before = qgetenv(variable);
            const bool wasSet = qEnvironmentVariableIsSet(variable);
            if (value.isNull())
                qunsetenv(variable);
            else
                qputenv(variable, value);
            const bool seen = Switches::on(variable);
            if (wasSet)
                qputenv(variable, before);
            else
                qunsetenv(variable);
            QVERIFY2(seen == on, variable);
        }
    }
};

PUBLISHING_TEST(SwitchesTest)
#include "switches_test.moc"
