// The preference store on QSettings: kinds survive a restart, wrong kinds read as none,
// and a store that cannot be written says so.
#include "models/app_exception.h"
#include "platform/preferences.h"
#include "support/test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Writes values through a Preferences object and reads them back both from the live object and
// from a fresh one opened on a copy of its file. Each test keeps its stores under its own file
// name in the one temporary folder, so keys of one test do not show up in another. restarted()
// joins the two halves: it copies what is on disk at that moment, so a value has to be written out
// by then to be found.
class PreferencesTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Counts over all tests of the object, because QFile::copy does not overwrite an existing
    // file: the first copy is run1.ini, the next run2.ini.
    int m_run = 0;

    // QSettings caches a file per process: a copy under a new name reads as the next run would.
    std::unique_ptr<Preferences> restarted(const QString &file)
    {
        const QString copy = m_dir.path() + QStringLiteral("/run%1.ini").arg(++m_run);
        QFile::copy(file, copy);
        return std::make_unique<Preferences>(copy);
    }

private slots:
    void kindsSurviveARestart()
    {
        const QString file = m_dir.path() + "/prefs.ini";
        {
            Preferences prefs(file);
            prefs.setString("text", "نظام, \"quoted\" ; =");
            prefs.setInt("int", -42);
            prefs.setBool("yes", true);
            prefs.setBool("no", false);
            // An INI file does not by itself tell a list of one item from a plain string, so lists
            // of none, one and several items are each checked.
            prefs.setStringList("empty", {});
            prefs.setStringList("one", {"http://a/api"});
            prefs.setStringList("many", {"a, b", "c\"d", "", "list:"});
        }
        // Pass 0 opens the same file again, which QSettings may answer from its cache; pass 1
        // opens a copy, which has to be parsed from disk.
        for (int pass = 0; pass < 2; ++pass) {
            std::unique_ptr<Preferences> prefs = pass == 0 ? std::make_unique<Preferences>(file) : restarted(file);
            QCOMPARE(prefs->getString("text"), QStringLiteral("نظام, \"quoted\" ; ="));
            QCOMPARE(prefs->getInt("int"), -42);
            QCOMPARE(prefs->getBool("yes"), true);
            QCOMPARE(prefs->getBool("no"), false);
            QCOMPARE(prefs->getStringList("empty"), QStringList());
            QCOMPARE(prefs->getStringList("one"), QStringList{"http://a/api"});
            QCOMPARE(prefs->getStringList("many"), (QStringList{"a, b", "c\"d", "", "list:"}));
        }
    }

    void absentAndWrongKindsReadAsNone()
    {
        Preferences prefs(m_dir.path() + "/kinds.ini");
        prefs.setString("text", "abc");
        prefs.setStringList("list", {"a", "b"});
        prefs.setStringList("emptyList", {});
        QVERIFY(!prefs.contains("absent"));
        QCOMPARE(prefs.getString("absent"), std::nullopt);
        QCOMPARE(prefs.getBool("absent"), std::nullopt);
        QCOMPARE(prefs.getStringList("absent"), std::nullopt);
        QCOMPARE(prefs.getInt("text"), std::nullopt);
        QCOMPARE(prefs.getBool("text"), std::nullopt);
        QCOMPARE(prefs.getStringList("text"), std::nullopt);
        QCOMPARE(prefs.getString("list"), std::nullopt);
        QCOMPARE(prefs.getString("emptyList"), std::nullopt);
        // The kinds must also stay apart once parsed from the file: "abc" is still no list, and
        // the list of "a" and "b" is still no string.
        std::unique_ptr<Preferences> next = restarted(m_dir.path() + "/kinds.ini");
        QCOMPARE(next->getStringList("text"), std::nullopt);
        QCOMPARE(next->getString("list"), std::nullopt);
    }

    void removeForgetsAKey()
    {
        Preferences prefs(m_dir.path() + "/remove.ini");
        prefs.setBool("server_url_configured", true);
        prefs.remove("server_url_configured");
        QVERIFY(!prefs.contains("server_url_configured"));
        // Read from a copy, so the key must be gone from the file and not only from the open
        // store.
        QCOMPARE(restarted(m_dir.path() + "/remove.ini")->getBool("server_url_configured"), std::nullopt);
    }

    void unwritableStoreThrows()
    {
        // A plain file stands where the store's folder would be.
        QFile blocker(m_dir.path() + "/blocker");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Stands outside the try block: opening a store at an unusable path must not throw, only
        // the write below does.
        Preferences prefs(m_dir.path() + "/blocker/prefs.ini");
        try {
            prefs.setString("server_url", "x");
            QFAIL("no failure");
        } catch (const StorageException &e) {
            QVERIFY2(e.message().contains("blocker/prefs.ini"), qPrintable(e.message()));
        }
    }

    void installedStoreIsTheInstance()
    {
        Preferences::install(std::make_unique<Preferences>(m_dir.path() + "/installed.ini"));
        Preferences::instance().setInt("n", 3);
        QCOMPARE(Preferences::instance().fileName(), m_dir.path() + "/installed.ini");
        QCOMPARE(restarted(m_dir.path() + "/installed.ini")->getInt("n"), 3);
        // Replaces the instance, so later users of it do not find the 3 stored above.
        Preferences::install(std::make_unique<Preferences>(m_dir.path() + "/after.ini"));
    }
};

PUBLISHING_TEST(PreferencesTest)
#include "preferences_test.moc"
