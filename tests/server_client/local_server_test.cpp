// The in-process server that client tests start: reachable, with the known administrator.
#include "support/await.h"
#include "support/local_server.h"
#include "support/test_registry.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace TestSupport;

namespace {
// Starts the in-process server and speaks to it over real HTTP through Qt's own network classes,
// without the client's services. Each request goes through call(), which hands back an Answer that
// the tests wait for with await(). The first test follows one path in order: open ping, refused
// list, login, then the same list with the token from that login. The second compares two live
// servers.
struct Answer
{
    int status = 0;
    QByteArray body;
};

QCoro::Task<Answer> call(QString method, QString url, QByteArray body, QByteArray bearer = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer);
    std::unique_ptr<QNetworkReply> reply(co_await nam.sendCustomRequest(request, method.toLatin1(), body));
    // With no HTTP answer the status attribute is unset and toInt() gives 0, so a failed
    // connection fails the status comparisons instead of throwing.
    co_return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}
} // namespace

class LocalServerTest : public QObject
{
    Q_OBJECT
private slots:
    void startsAndLogsInTheKnownAdministrator()
    {
        LocalServer server;
        QVERIFY(server.port() > 0);
        QCOMPARE(server.apiBase(), QStringLiteral("http://127.0.0.1:%1/api").arg(server.port()));
        QCOMPARE(await(call("GET", server.apiBase() + "/ping", {})).status, 200);
        QCOMPARE(await(call("GET", server.apiBase() + "/books", {})).status, 401);

        const QByteArray credentials = QJsonDocument(QJsonObject{{"username", LocalServer::adminUsername()},
                                                                 {"password", LocalServer::adminPassword()}})
                                           .toJson(QJsonDocument::Compact);
        const Answer login = await(call("POST", server.apiBase() + "/auth/login", credentials));
        QCOMPARE(login.status, 200);
        // A body that is not JSON, or has no token, falls through these steps as an empty string,
        // which the next check catches.
        const QByteArray token = QJsonDocument::fromJson(login.body).object().value("token").toString().toUtf8();
        QVERIFY(!token.isEmpty());
        const Answer books = await(call("GET", server.apiBase() + "/books", {}, token));
        QCOMPARE(books.status, 200);
        QCOMPARE(books.body, QByteArray("[]"));
    }

    void twoServersAreIndependent()
    {
        LocalServer a;
        LocalServer b;
        // Both servers are still alive here, so neither port can be a reused one.
        QVERIFY(a.port() != b.port());
        QVERIFY(a.dataDir() != b.dataDir());
    }
};

PUBLISHING_TEST(LocalServerTest)
#include "local_server_test.moc"
