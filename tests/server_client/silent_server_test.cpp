// A server that takes the connection and then says nothing: every request ends with an
// Arabic time-out instead of waiting for ever, while a long answer that keeps coming is
// read whole however long it takes.
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "services/create_retries.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/fault_proxy.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QScopeGuard>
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
        silence = ApiTransport::silenceLimit();
        ApiTransport::setSilenceLimit(600);
    }
    void cleanup() { ApiTransport::setSilenceLimit(silence); }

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
            if (what == "login") await(ApiSession::login("admin", "secret"));
            QFAIL("an answer came");
        } catch (const TimeoutException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("لم يرد السيرفر خلال 0.6 ثانية"));
        }
        // Asked once, a create too: a silent server is not asked again (three tries waited
        // three limits and the pauses between them).
        QCOMPARE(server.requests().size(), 1);
        QVERIFY2(clock.elapsed() < 600 + 1200, qPrintable(QString::number(clock.elapsed())));
    }

    // A save whose server takes it and never answers: one request, the Arabic time-out after
    // one limit, as the screens show it. A document, which can be read back by its id, is then
    // asked for once, briefly; that question unanswered too, the clerk is told the outcome is
    // not known.
    void silentSaveEndsWithinOneLimit_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("requests");
        const QString timeOut = QStringLiteral("لم يرد السيرفر خلال 0.6 ثانية");
        QTest::newRow("sales invoice") << "invoice" << CreateRetries::unknownOutcomeText() << 2;
        QTest::newRow("user") << "user" << timeOut << 1;
        QTest::newRow("bank movement") << "bank" << timeOut << 1;
    }
    void silentSaveEndsWithinOneLimit()
    {
        QFETCH(QString, what);
        QFETCH(QString, failure);
        QFETCH(int, requests);
        const int checkLimit = CreateRetries::storedCheckLimit();
        CreateRetries::setStoredCheckLimit(600);
        const auto restore = qScopeGuard([checkLimit] { CreateRetries::setStoredCheckLimit(checkLimit); });
        ClientSandbox sandbox;
        ScriptedServer server;
        server.setFallback(ScriptedResponse{201, "{}", "application/json", 0, true});
        sandbox.connect(server.apiBase(), "h.p.s");
        QElapsedTimer clock;
        clock.start();
        QString shown;
        try {
            if (what == "invoice")
                await(ApiService::saveSalesInvoice(Records::salesInvoice(), {Records::saleLine("l-1", "b-1", 1, 100)}));
            if (what == "user")
                await(UserAccountsApi::addUser(AppUser("u-1", "sara", "pw", "Sara", "editor", true, {})));
            if (what == "bank") {
                const BankDirectTransaction deposit{.amount = 10.0, .id = "bank_1"};
                await(ApiService::addBankDirectTransaction(deposit));
            }
            QFAIL("an answer came");
        } catch (const TimeoutException &e) {
            shown = QStringLiteral("خطأ في الحفظ: ") + e.displayText();
        }
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(shown, QStringLiteral("خطأ في الحفظ: ") + failure);
        QCOMPARE(server.requests().size(), requests);
        QCOMPARE(server.requests().first().method, QStringLiteral("POST"));
        if (requests == 2) QCOMPARE(server.requests().last().method, QStringLiteral("GET"));
        QVERIFY2(elapsed >= 550 * requests && elapsed < 600 * requests + 1200, qPrintable(QString::number(elapsed)));
    }

    // A create whose answer was lost is tried again, but its tries share one limit: after a
    // gateway's page that came late, the next try waits only for what is left of it.
    void triesOfACreateShareOneLimit()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        server.script("POST", "/api/books", ScriptedResponse{502, "<html>Bad Gateway</html>", "text/html", 650, false});
        sandbox.connect(server.apiBase(), "h.p.s");
        ApiTransport::setSilenceLimit(1000);
        QElapsedTimer clock;
        clock.start();
        try {
            await(ApiService::saveBook(Records::book()));
            QFAIL("saved");
        } catch (const TimeoutException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("لم يرد السيرفر خلال 1 ثانية"));
        }
        // Tried once more with the 350 ms left, not twice more with 650 ms each (a second
        // whole limit would end at 650 + 250 + 650 + 1000 + 650 ms).
        QCOMPARE(server.requests().size(), 2);
        QVERIFY2(clock.elapsed() < 650 + 250 + 350 + 1500, qPrintable(QString::number(clock.elapsed())));
    }

    // The limit is on silence, not on the whole exchange: a list that takes several times
    // the limit to arrive, a little at a time, loads whole.
    void longAnswerThatKeepsComingLoads()
    {
        LocalServer server;
        FaultProxy proxy(server.port());
        ClientSandbox sandbox;
        sandbox.connect(proxy.apiBase());
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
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
