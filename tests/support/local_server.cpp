#include "support/local_server.h"

#include "publishing_server.h"
#include "services/api_transport.h"
#include "support/requests_under_way.h"

#include <QTemporaryDir>

#include <stdexcept>

namespace TestSupport {

struct LocalServer::Impl
{
    QTemporaryDir dir;
    std::unique_ptr<pubserver::Server> server;
};

LocalServer::LocalServer(Answers answers) : d(std::make_unique<Impl>())
{
    if (!d->dir.isValid()) throw std::runtime_error("LocalServer: no temporary folder");
    pubserver::ServerConfig config;
    config.bindAddress = "127.0.0.1";
    config.port = 0;
    config.dataDir = d->dir.path().toStdString();
    config.databaseName = databaseName().toStdString();
    config.adminPassword = adminPassword().toStdString();
    // Few hashing rounds keep logins fast in tests; the hash scheme is the production one.
    config.passwordIterations = 1000;
    config.compressLoopback = answers == Answers::Compressed;
    // Long lists compressed however busy the machine running the tests is.
    if (answers == Answers::Compressed) config.spareCores = [] { return 8u; };
    d->server = std::make_unique<pubserver::Server>(config);
    d->server->start();
}

LocalServer::~LocalServer()
{
    // Requests under way end first: closing the connections stops the client's network
    // thread, and a request still on it would never end (its coroutines stay for good).
    if (!letRequestsFinish())
        qWarning("LocalServer: requests still under way when the server stopped; they will never end");
    // As for the scripted server: the client's idle kept-alive connections would hold the
    // server's workers until their keep-alive time ran out.
    ApiTransport::closeIdleConnections();
    d->server.reset();
}

int LocalServer::port() const
{
    return d->server->port();
}
QString LocalServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}
QString LocalServer::apiBase() const
{
    return origin() + QStringLiteral("/api");
}
QString LocalServer::dataDir() const
{
    return d->dir.path();
}

} // namespace TestSupport
