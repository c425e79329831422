#include "support/client_sandbox.h"

#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "services/api_session.h"
#include "services/file_logger.h"
#include "support/await.h"
#include "support/requests_under_way.h"
#include "support/scripted_server.h"

#include <QCoreApplication>
#include <QDir>

namespace TestSupport {

ClientSandbox::ClientSandbox() : m_secrets(std::make_shared<MemorySecretStore>())
{
    QDir().mkpath(documents());
    QDir().mkpath(downloads());
    Preferences::install(std::make_unique<Preferences>(preferencesFile()));
    SecretStore::install(m_secrets);
    UserFolders::setOverride(documents(), downloads());
    FileLogger::reset();
}

ClientSandbox::~ClientSandbox()
{
    // What the test left under way ends while the stand-ins it may use are still here.
    if (!letRequestsFinish()) qWarning("ClientSandbox: requests still under way at the end of the test");
    // Lifts any failure a test had set on the store, so the logout that follows can use it. Errors
    // from that logout are swallowed, because a destructor must not throw.
    m_secrets->setFailure(std::nullopt);
    try {
        await(ApiSession::logout());
    } catch (...) {}
    FileLogger::reset();
    UserFolders::clearOverride();
    SecretStore::install(std::make_shared<MemorySecretStore>());
    // A fresh throwaway store, so that nothing after this test reaches the real one.
    Preferences::install(std::make_unique<Preferences>(
        QDir::tempPath() + QStringLiteral("/publishing-test-prefs-%1.ini").arg(QCoreApplication::applicationPid())));
}

void ClientSandbox::connect(const QString &apiBase, std::optional<QString> token)
{
    // The token is settled before init(), and the address set after it. Without a token the entry
    // is removed, so none from an earlier connect() remains.
    if (token)
        await(m_secrets->write(QStringLiteral("auth_token"), *token));
    else
        await(m_secrets->remove(QStringLiteral("auth_token")));
    await(ApiSession::init());
    await(ApiSession::setServerUrl(apiBase));
}

void login()
{
    await(ApiSession::login(QStringLiteral("admin"), QStringLiteral("pw")));
}

void loginAs(ScriptedServer &server, const std::optional<QString> &database)
{
    scriptLogin(server, QStringLiteral("admin"), {}, database, QStringLiteral("Admin"));
    login();
}

} // namespace TestSupport
