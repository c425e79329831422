// Checks of the test support itself: the scripted server and the await helper.
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace TestSupport;

namespace {
QCoro::Task<int> getStatus(QString url)
{
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> reply(co_await nam.get(QNetworkRequest(QUrl(url))));
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QCoro::Task<int> throwsLater()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    co_await timer;
    throw std::runtime_error("boom");
}
}

class SupportTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedAnswersInOrderAndRecords()
    {
        ScriptedServer server;
        server.script("GET", "/api/ping", 404);
        server.script("GET", "/api/ping", 200, "{}");
        QCOMPARE(await(getStatus(server.apiBase() + "/ping")), 404);
        QCOMPARE(await(getStatus(server.apiBase() + "/ping")), 200);
        QCOMPARE(await(getStatus(server.apiBase() + "/ping")), 200);
        QCOMPARE(await(getStatus(server.apiBase() + "/other")), 404);
        QCOMPARE(server.requests().size(), 4);
        QCOMPARE(server.lastRequest().path, QStringLiteral("/api/other"));
    }

    void awaitRethrowsFailure()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(throwsLater()));
    }

    void awaitTimesOut()
    {
        ScriptedServer server;
        server.script("GET", "/slow", ScriptedResponse{200, {}, "text/plain", 0, true});
        QVERIFY_THROWS_EXCEPTION(AwaitTimeout, await(getStatus(server.origin() + "/slow"), 300));
    }
};

PUBLISHING_TEST(SupportTest)
#include "support_test.moc"
