// A server that takes the connection and then says nothing: every request ends with an
// Arabic time-out instead of waiting for ever, while a long answer that keeps coming is
// read whole however long it takes.
#include "services/api_service.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/fault_proxy.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QTest>

using namespace TestSupport;
namespace Records = TestSupport::Records;

class SilentServerTest : public QObject
{
    Q_OBJECT

    int silence = 0;

private slots:
    void init()
    {
        silence = ApiClient::silenceLimit();
        ApiClient::setSilenceLimit(600);
    }
    void cleanup() { ApiClient::setSilenceLimit(silence); }

    void everyRequestEndsInArabic_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("list") << "list";
        QTest::newRow("update") << "update";
        QTest::newRow("delete") << "delete";
        QTest::newRow("create") << "create";
        QTest::newRow("login") << "login";
    }
    void everyRequestEndsInArabic()
    {
        QFETCH(QString, what);
        ClientSandbox sandbox;
        ScriptedServer server;
        server.setFallback(ScriptedResponse{200, "[]", "application/json", 0, true});
        sandbox.connect(server.apiBase(), "h.p.s");
        QElapsedTimer clock;
        clock.start();
        try {
            if (what == "list") await(ApiService::getSalesInvoices());
            if (what == "update") await(ApiService::updateBook(Records::book()));
            if (what == "delete") await(ApiService::deleteBook("b-1"));
            if (what == "create") await(ApiService::saveBook(Records::book()));
            if (what == "login") await(ApiService::login("admin", "secret"));
            QFAIL("an answer came");
        } catch (const TimeoutException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("لم يرد السيرفر خلال 0.6 ثانية"));
        }
        // A create of unknown outcome is tried again before it gives up; the rest at once.
        const int tries = what == "create" ? ApiClient::kCreateAttempts : 1;
        QCOMPARE(server.requests().size(), tries);
        QVERIFY2(clock.elapsed() < tries * 600 + 1250 + 3000, qPrintable(QString::number(clock.elapsed())));
    }

    // The limit is on silence, not on the whole exchange: a list that takes several times
    // the limit to arrive, a little at a time, loads whole.
    void longAnswerThatKeepsComingLoads()
    {
        LocalServer server;
        FaultProxy proxy(server.port());
        ClientSandbox sandbox;
        sandbox.connect(proxy.apiBase());
        await(ApiService::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
        QList<PublishingBook> books;
        for (int i = 0; i < 60; ++i) {
            books.append(Records::book(QStringLiteral("b-%1").arg(i, 3, 10, QLatin1Char('0')),
                                       QStringLiteral("كتاب رقم %1").arg(i)));
            await(ApiService::saveBook(books.constLast()));
        }
        proxy.setTrickle(1024, 150);
        proxy.spoil("GET", "/api/books", FaultProxy::Fault::Trickle);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(ApiService::getBooks()).size(), books.size());
        QVERIFY2(clock.elapsed() > 3 * 600, qPrintable(QString::number(clock.elapsed())));
    }
};

PUBLISHING_TEST(SilentServerTest)
#include "silent_server_test.moc"
