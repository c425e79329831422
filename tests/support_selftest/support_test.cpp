// Checks of the test support itself: the scripted server and the await helper.
#include "services/api_transport.h"
#include "services/list_readers.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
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

// Sends through the client and notes the answer's status (-1 for a failure); never awaited.
QCoro::Task<void> sendAndNote(QString url, std::shared_ptr<int> status)
{
    const ApiRequest request = ApiRequest::absolute(HttpMethod::Get, url).acceptAny();
    try {
        const ApiResponse response = co_await ApiTransport::send(request);
        *status = response.status;
    } catch (...) {
        *status = -1;
    }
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

    void awaitRethrowsFailure() { QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(throwsLater())); }

    void awaitTimesOut()
    {
        ScriptedServer server;
        server.script("GET", "/slow", ScriptedResponse{200, {}, "text/plain", 0, true});
        QVERIFY_THROWS_EXCEPTION(AwaitTimeout, await(getStatus(server.origin() + "/slow"), 300));
    }

    // A test that ends while the client waits for an answer: the server sends what it held
    // back and the request ends before the client's connections close. Closing them stops
    // the client's network thread, and a request still on it would never end.
    void aRequestUnderWayEndsBeforeTheServerStops()
    {
        const auto status = std::make_shared<int>(0);
        QElapsedTimer clock;
        {
            ScriptedServer server;
            server.script("GET", "/api/slow", ScriptedResponse{200, "{}", "application/json", 20000, false});
            sendAndNote(server.apiBase() + "/slow", status);
            QTRY_COMPARE(server.requests().size(), 1);
            QCOMPARE(ApiTransport::requestsUnderWay(), 1);
            clock.start();
        }
        QCOMPARE(*status, 200);
        QCOMPARE(ApiTransport::requestsUnderWay(), 0);
        QVERIFY2(clock.elapsed() < 5000, "the held answer waited out its delay");
    }

    // An answer decoded on the pool counts as under way until its reader is done, so that a
    // test's wait does not end in the gap between two requests of a chain.
    void aDecodeOnThePoolCountsAsUnderWay()
    {
        QSemaphore go;
        std::function<int()> work = [&go] {
            go.acquire();
            return 7;
        };
        auto decoding = ListReaders::inBackground(std::move(work));
        QCOMPARE(ApiTransport::requestsUnderWay(), 1);
        go.release();
        QCOMPARE(await(std::move(decoding)), 7);
        QCOMPARE(ApiTransport::requestsUnderWay(), 0);
    }
};

PUBLISHING_TEST(SupportTest)
#include "support_test.moc"
