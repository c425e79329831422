// Connection reuse of the REST client, against the scripted server on 127.0.0.1: requests
// in a row share one kept-alive connection, and nothing of one request (headers, cookies,
// an aborted exchange) leaks into the next. A long answer is read no further ahead of the
// caller than it takes.
#include "services/api_transport.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

using namespace TestSupport;

namespace {
// Megabytes of a /proc/self/status line ("VmRSS", "VmHWM").
double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak (VmHWM) again from the present resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

ApiResponse run(ApiRequest request, int limitMs = 20000)
{
    return await(ApiTransport::send(std::move(request)), limitMs);
}
}

class ApiClientConnectionTest : public QObject
{
    Q_OBJECT
private slots:
    // Each request still carries exactly its own header set, though all travel on one
    // connection.
    void requestsInARowShareOneConnection()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase(), "head.payload.sig");
        server.script("GET", "/api/a", 200, "{}");
        server.script("POST", "/api/b", 201, "{}");
        run(ApiRequest::get("/a"));
        run(ApiRequest::post("/b").body(JsonWrite::Object{{"n", 1}}).accept(201));
        run(ApiRequest::get("/a").headers(HeaderSet::None));
        run(ApiRequest::post("/b").rawBody("raw").accept(201));
        run(ApiRequest::post("/b").headers(HeaderSet::ContentTypeOnly).accept(201));
        const QList<RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 5);
        for (const RecordedRequest &r : requests)
            QCOMPARE(r.remotePort, requests.first().remotePort);

        QCOMPARE(requests[0].header("Authorization"), QStringLiteral("Bearer head.payload.sig"));
        QCOMPARE(requests[0].header("Content-Type"), QStringLiteral("application/json"));
        QCOMPARE(requests[1].body, QByteArray(R"({"n":1})"));
        QCOMPARE(requests[1].header("Authorization"), QStringLiteral("Bearer head.payload.sig"));
        QVERIFY(!requests[2].hasHeader("Authorization"));
        QVERIFY(!requests[2].hasHeader("Content-Type"));
        QCOMPARE(requests[3].header("Content-Type"), QStringLiteral("application/octet-stream"));
        QCOMPARE(requests[3].header("Authorization"), QStringLiteral("Bearer head.payload.sig"));
        QCOMPARE(requests[4].header("Content-Type"), QStringLiteral("application/json"));
        QVERIFY(!requests[4].hasHeader("Authorization"));
        QCOMPARE(requests[4].header("Content-Length"), QStringLiteral("0"));
    }

    // A server's cookie is never sent back: a request carries only the headers it names.
    void cookiesAreNeitherKeptNorSent()
    {
        ScriptedServer server;
        server.script("GET", "/c", 200, "{}");
        server.addAnswerHeader("/c", "Set-Cookie", "session=abc; Path=/");
        run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/c"));
        run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/c"));
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(!server.lastRequest().hasHeader("Cookie"));
    }

    // The connection of an exchange aborted by its deadline is not the next one's: the next
    // request gets its own answer, on a fresh connection.
    void deadlineAbortLeavesTheNextRequestWhole()
    {
        ScriptedServer server;
        server.script("GET", "/slow", ScriptedResponse{200, "{\"slow\":1}", "application/json", 0, true});
        server.script("GET", "/quick", 200, "{\"quick\":1}");
        run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/quick"));
        QVERIFY_THROWS_EXCEPTION(TimeoutException,
                                 run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/slow").deadline(300)));
        const ApiResponse after = run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/quick").deadline(2000));
        QCOMPARE(after.bytes, QByteArray("{\"quick\":1}"));
        const QList<RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 3);
        QVERIFY(requests[2].remotePort != requests[1].remotePort);
    }

    // A server that closes the connection after its answer ("Connection: close") costs the
    // next request nothing but a new connection.
    void closedConnectionIsReplaced()
    {
        ScriptedServer server;
        server.script("GET", "/bye", 200, "{}");
        server.addAnswerHeader("/bye", "Connection", "close");
        server.script("GET", "/a", 200, "{\"a\":1}");
        run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/bye"));
        QCOMPARE(run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/a")).bytes, QByteArray("{\"a\":1}"));
        QCOMPARE(run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/a")).status, 200);
        const QList<RecordedRequest> requests = server.requests();
        QCOMPARE(requests.size(), 3);
        QVERIFY(requests[1].remotePort != requests[0].remotePort);
        QCOMPARE(requests[2].remotePort, requests[1].remotePort);
    }

    // Requests started together all finish, each with its own answer, and the slowest does
    // not hold the others up.
    void concurrentRequestsEachGetTheirAnswer()
    {
        // Each answer waits a second: one after another they take four, together one and a
        // little; the bound leaves a busy machine two seconds over that.
        ScriptedServer server;
        for (int i = 0; i < 4; ++i)
            server.script("GET", QStringLiteral("/n/%1").arg(i),
                          ScriptedResponse{200, QByteArray::number(i), "application/json", 1000, false});
        std::vector<QCoro::Task<ApiResponse>> tasks;
        for (int i = 0; i < 4; ++i)
            tasks.push_back(ApiTransport::send(
                ApiRequest::absolute(HttpMethod::Get, server.origin() + QStringLiteral("/n/%1").arg(i))));
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(await(std::move(tasks[i]), 10000).bytes, QByteArray::number(i));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    // A long answer that arrives while the caller is busy waits on the wire: the network
    // thread does not read it all ahead and queue it, which held most of a second copy of the
    // answer beside the one the client builds (a 63 MB list raised the peak by 35-60 MB).
    void longAnswerIsNotQueuedWhileTheCallerIsBusy()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps freed memory aside, so the peak says nothing here");
#endif
        constexpr qsizetype kBytes = 48 * 1024 * 1024;
        QByteArray body(kBytes, 'x');
        for (qsizetype i = 0; i < kBytes; i += 4096)
            body[i] = char('a' + (i / 4096) % 26);
        // As the server answers a long list: in pieces, without a length ahead.
        httplib::Server server;
        server.Get("/long", [&body](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/octet-stream", [&body](size_t offset,
                                                                                 httplib::DataSink &sink) {
                const qsizetype from = qsizetype(offset);
                if (from >= body.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body.constData() + from, size_t(qMin<qsizetype>(256 * 1024, body.size() - from)));
            });
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread serving([&server] { server.listen_after_bind(); });
        const auto stop = qScopeGuard([&] {
            ApiTransport::closeIdleConnections();
            server.stop();
            serving.join();
        });
        const double before = statusMb("VmRSS");
        resetPeak();
        QCoro::Task<ApiResponse> task = ApiTransport::send(
            ApiRequest::absolute(HttpMethod::Get, QStringLiteral("http://127.0.0.1:%1/long").arg(port)));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(700); // busy: the answer is on its way all this time
        const ApiResponse response = await(std::move(task), 20000);
        QVERIFY(response.bytes == body);
        const double grown = statusMb("VmHWM") - before;
        QVERIFY2(grown < 1.5 * kBytes / 1048576.0, qPrintable(QStringLiteral("peak grew %1 MB").arg(grown)));
    }
};

PUBLISHING_TEST(ApiClientConnectionTest)
#include "api_client_connection_test.moc"
