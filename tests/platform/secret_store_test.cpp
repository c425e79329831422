// The secret store: the memory double, the keyring store's fallback when no keyring can be
// reached, and the user folders.
#include "models/app_exception.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "support/await.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

class SecretStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void memoryStore()
    {
        MemorySecretStore store;
        QCOMPARE(await(store.read("auth_token")), std::nullopt);
        await(store.write("auth_token", "t1"));
        QCOMPARE(await(store.read("auth_token")), std::optional<QString>("t1"));
        await(store.remove("auth_token"));
        await(store.remove("auth_token"));
        QCOMPARE(await(store.read("auth_token")), std::nullopt);
        store.setFailure(QStringLiteral("locked"));
        QVERIFY_THROWS_EXCEPTION(StorageException, await(store.read("auth_token")));
        QVERIFY_THROWS_EXCEPTION(StorageException, await(store.write("auth_token", "x")));
    }

    // No session bus at all: the keyring store keeps the token for this run only.
    void keyringUnavailableFallsBackToMemory()
    {
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/publishing-test-bus");
        KeychainSecretStore store(QStringLiteral("publishing-test-fallback"));
        QCOMPARE(await(store.read("auth_token"), 30000), std::nullopt);
        await(store.write("auth_token", "secret-token"), 30000);
        QVERIFY(store.usesMemoryOnly());
        QCOMPARE(await(store.read("auth_token")), std::optional<QString>("secret-token"));
        await(store.remove("auth_token"));
        QCOMPARE(await(store.read("auth_token")), std::nullopt);
        // Nothing was kept anywhere else: a new store (the next run) holds nothing.
        KeychainSecretStore next(QStringLiteral("publishing-test-fallback"));
        QCOMPARE(await(next.read("auth_token"), 30000), std::nullopt);
        if (saved.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }

    void installedStoreIsTheInstance()
    {
        auto memory = std::make_shared<MemorySecretStore>();
        SecretStore::install(memory);
        QCOMPARE(SecretStore::instance().get(), memory.get());
        SecretStore::install(std::make_shared<MemorySecretStore>());
    }

    void userFolders()
    {
        UserFolders::setOverride("/tmp/docs", "/tmp/down");
        QCOMPARE(UserFolders::documents(), QStringLiteral("/tmp/docs"));
        QCOMPARE(UserFolders::downloads(), QStringLiteral("/tmp/down"));
        // No Downloads folder: the Documents folder stands in.
        UserFolders::setOverride("/tmp/docs", {});
        QCOMPARE(UserFolders::downloads(), QStringLiteral("/tmp/docs"));
        UserFolders::clearOverride();
        QCOMPARE(UserFolders::documents(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
};

PUBLISHING_TEST(SecretStoreTest)
#include "secret_store_test.moc"
