// The login token in a real system keyring: a throwaway gnome-keyring in its own D-Bus
// session and HOME. The test runs this executable twice inside such sessions (the hidden
// class KeyringChild): the first run logs in and keeps the token, the second (a new
// process, as on the next start) restores it, logs out and finds it gone.
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {
const char *childFlag = "PUBLISHING_KEYRING_CHILD";
const QString token = QStringLiteral("header.eyJkYXRhYmFzZSI6ImRiMSJ9.sig"); // {"database":"db1"}
}

class KeyringIntegrationTest : public QObject
{
    Q_OBJECT
private:
    // Runs one phase of KeyringChild inside a fresh D-Bus session with an unlocked keyring.
    void runPhase(const QTemporaryDir &dir, const QString &phase)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("HOME", dir.path() + "/home");
        env.insert("XDG_RUNTIME_DIR", dir.path() + "/runtime");
        env.insert("XDG_DATA_HOME", dir.path() + "/home/.local/share");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/home/.config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert(childFlag, phase);
        env.insert("PUBLISHING_KEYRING_DIR", dir.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString script = QStringLiteral(
            "printf pw | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null || exit 3; "
            "exec \"$0\" KeyringChild");
        child.start("dbus-run-session", {"--", "sh", "-c", script, QCoreApplication::applicationFilePath()});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        const bool finished = child.waitForFinished(90000);
        const QByteArray output = child.readAll();
        if (!finished) child.kill();
        QVERIFY2(finished, output.constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(phase + " phase failed:\n" + QString::fromLocal8Bit(output)));
    }

private slots:
    void tokenIsKeptBetweenRuns()
    {
        for (const char *tool : {"dbus-run-session", "gnome-keyring-daemon"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(
                    QStringLiteral("%1 is not installed (packages dbus-daemon and gnome-keyring)").arg(tool)));
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/home/.local/share"));
        QVERIFY(QDir().mkpath(dir.path() + "/runtime"));
        QFile::setPermissions(dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        runPhase(dir, "login");
        runPhase(dir, "restore");
    }
};

// Not a ctest entry of its own: only meaningful inside the session made above.
class KeyringChild : public QObject
{
    Q_OBJECT
private slots:
    void phase()
    {
        // (A skip in initTestCase would leave the later classes of this run empty.)
        if (qEnvironmentVariableIsEmpty(childFlag))
            QSKIP("runs only inside the keyring session of KeyringIntegrationTest");
        const QString dir = qEnvironmentVariable("PUBLISHING_KEYRING_DIR");
        Preferences::install(std::make_unique<Preferences>(dir + "/prefs.ini"));
        UserFolders::setOverride(dir + "/home/Documents", {});
        SecretStore::install(std::make_shared<KeychainSecretStore>());
        auto keyring = std::static_pointer_cast<KeychainSecretStore>(SecretStore::instance());
        if (qEnvironmentVariable(childFlag) == "login") {
            ScriptedServer server;
            const QJsonObject user{{"id", "u1"}, {"username", "sara"}};
            const QByteArray answer = QJsonDocument(QJsonObject{{"token", token}, {"user", user}}).toJson();
            server.script("POST", "/api/auth/login", 200, answer);
            await(ApiSession::init(), 30000);
            QCOMPARE(ApiSession::token(), std::nullopt);
            await(ApiSession::setServerUrl(server.apiBase()));
            await(ApiSession::login("sara", "pw"), 30000);
            QVERIFY2(!keyring->usesMemoryOnly(), "the keyring was not reachable");
            QCOMPARE(ApiSession::currentDatabase(), std::optional<QString>("db1"));
            // A second store reads what the keyring holds, not a copy in memory.
            KeychainSecretStore fresh;
            QCOMPARE(await(fresh.read("auth_token"), 30000), std::optional<QString>(token));
        } else {
            await(ApiSession::init(), 30000);
            QVERIFY2(!keyring->usesMemoryOnly(), "the keyring was not reachable");
            QCOMPARE(ApiSession::token(), std::optional<QString>(token));
            await(ApiSession::logout(), 30000);
            KeychainSecretStore fresh;
            QCOMPARE(await(fresh.read("auth_token"), 30000), std::nullopt);
            QVERIFY(!fresh.usesMemoryOnly());
        }
    }
};

PUBLISHING_TEST(KeyringIntegrationTest)
[[maybe_unused]] static const bool keyringChildRegistered =
    TestSupport::registerTest("KeyringChild", [] { return std::unique_ptr<QObject>(new KeyringChild); });
#include "keyring_integration_test.moc"
