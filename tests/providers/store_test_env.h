#pragma once
// What every store test needs: preferences, secret store and user folders in a throwaway
// place, and the REST client pointed at a local server.
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/requests_under_way.h"
#include "support/scripted_server.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

namespace StoreTest {

class Environment
{
public:
    Environment()
    {
        Preferences::install(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
        SecretStore::install(std::make_shared<MemorySecretStore>());
        UserFolders::setOverride(dir.filePath(QStringLiteral("Documents")), dir.filePath(QStringLiteral("Downloads")));
    }
    ~Environment()
    {
        // What the stores left under way ends while the stand-ins it may use are still here.
        if (!TestSupport::letRequestsFinish()) qWarning("Environment: requests still under way at the end of the test");
        TestSupport::await(ApiSession::logout());
        Preferences::install(nullptr);
        SecretStore::install(nullptr);
        UserFolders::clearOverride();
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    static void pointAt(const QString &apiBase) { TestSupport::await(ApiSession::setServerUrl(apiBase)); }

    QTemporaryDir dir;
};

using TestSupport::json;
using TestSupport::tokenFor;
using TestSupport::unreachableApiBase;

// Queues one successful login answer whose token names the database (none: no claim). The
// scripted server answers a route's queue in order, so queue every login of a test first.
inline void scriptLogin(TestSupport::ScriptedServer &server, const std::optional<QString> &database)
{
    const QJsonObject user{
        {QStringLiteral("id"), QStringLiteral("u1")},
        {QStringLiteral("username"), QStringLiteral("admin")},
        {QStringLiteral("displayName"), QStringLiteral("Admin")},
        {QStringLiteral("role"), QStringLiteral("admin")},
        {QStringLiteral("isActive"), 1},
        {QStringLiteral("permissions"), QStringLiteral("[]")},
    };
    server.script(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), 200,
                  json(QJsonObject{{QStringLiteral("token"), tokenFor(database)}, {QStringLiteral("user"), user}}));
}

// Logs in with the next queued answer, so that the REST client holds a token and its
// database name.
inline void login()
{
    TestSupport::await(ApiSession::login(QStringLiteral("admin"), QStringLiteral("pw")));
}

inline void loginAs(TestSupport::ScriptedServer &server, const std::optional<QString> &database)
{
    scriptLogin(server, database);
    login();
}

// The requests made since an earlier count of them, as "METHOD path".
inline QStringList requestsSince(const TestSupport::ScriptedServer &server, qsizetype mark)
{
    QStringList lines;
    const auto requests = server.requests();
    for (qsizetype i = mark; i < requests.size(); ++i)
        lines << requests.at(i).method + QLatin1Char(' ') + requests.at(i).path;
    return lines;
}

} // namespace StoreTest
