// Saves whose answer is lost after the server committed them: the connection breaks halfway,
// the length lies, a gateway answers with its page, the JSON is cut, or nothing comes back
// at all. The client must report the save done once (a silent server: the save repeated),
// and the server must hold one record.
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "services/create_retries.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/fault_proxy.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;
namespace Records = TestSupport::Records;
using Fault = FaultProxy::Fault;

Q_DECLARE_METATYPE(TestSupport::FaultProxy::Fault)

class UnknownOutcomeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalServer> server;
    std::unique_ptr<FaultProxy> proxy;
    std::unique_ptr<ClientSandbox> sandbox;
    int silence = 0;

private slots:
    void init()
    {
        server = std::make_unique<LocalServer>();
        proxy = std::make_unique<FaultProxy>(server->port());
        sandbox = std::make_unique<ClientSandbox>();
        sandbox->connect(proxy->apiBase());
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
        silence = ApiTransport::silenceLimit();
        ApiTransport::setSilenceLimit(1500);
    }

    void cleanup()
    {
        ApiTransport::setSilenceLimit(silence);
        sandbox.reset();
        proxy.reset();
        server.reset();
    }

    void savedOnceWhateverHappensToTheAnswer_data()
    {
        QTest::addColumn<Fault>("fault");
        // How many times the save reached the server: a broken answer is sent again.
        QTest::addColumn<int>("sent");
        QTest::newRow("half an answer") << Fault::HalfAnswer << 2;
        QTest::newRow("wrong length") << Fault::WrongLength << 2;
        QTest::newRow("gateway page") << Fault::HtmlPage << 2;
        QTest::newRow("cut JSON") << Fault::CutJson << 1; // the status came whole: saved
        QTest::newRow("none") << Fault::None << 1;
    }
    void savedOnceWhateverHappensToTheAnswer()
    {
        QFETCH(Fault, fault);
        QFETCH(int, sent);

        // A record.
        const PublishingBook book = Records::book("b-1", QStringLiteral("الأيام"));
        proxy->spoil("POST", "/api/books", fault);
        await(ApiService::saveBook(book), 20000);
        QCOMPARE(proxy->forwarded("POST", "/api/books"), sent);
        QCOMPARE(await(ApiService::getBooks()), QList<PublishingBook>{book});

        // A document, with the stock it moves.
        await(ApiService::addClient(Records::client("cl-1")));
        const PublishingSalesInvoice invoice = Records::salesInvoice();
        const QList<PublishingSaleItem> lines{Records::saleLine("l-1", "b-1", 3, 100)};
        proxy->spoil("POST", "/api/sales-invoices", fault);
        await(ApiService::saveSalesInvoice(invoice, lines), 20000);
        QCOMPARE(proxy->forwarded("POST", "/api/sales-invoices"), sent);
        const QList<PublishingSalesInvoice> invoices = await(ApiService::getSalesInvoices());
        QCOMPARE(invoices.size(), 1);
        QCOMPARE(invoices.at(0).id, invoice.id);
        QCOMPARE(await(ApiService::getBooks()).at(0).quantity, book.quantity - 3);

        // A movement of the house treasury (accepted as 200 or 201).
        const HouseTransaction movement = Records::houseTransaction();
        proxy->spoil("POST", "/api/house-treasury", fault);
        await(ApiService::addHouseTransaction(movement), 20000);
        int mine = 0;
        for (const HouseTransaction &m : await(ApiService::getHouseTransactions()))
            mine += m.id == movement.id;
        QCOMPARE(mine, 1);
    }

    // A server that takes the save and says nothing is not sent it again: a record fails with
    // the time-out after one limit, and the same save repeated finds it stored, once.
    void silentServerFailsOnceThenTheSaveRepeatedIsDone()
    {
        const PublishingBook book = Records::book("b-1", QStringLiteral("الأيام"));
        proxy->spoil("POST", "/api/books", Fault::Silent);
        try {
            await(ApiService::saveBook(book), 20000);
            QFAIL("saved");
        } catch (const TimeoutException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("لم يرد السيرفر خلال 1.5 ثانية"));
        }
        QCOMPARE(proxy->forwarded("POST", "/api/books"), 1);
        QCOMPARE(await(ApiService::getBooks()), QList<PublishingBook>{book});
        await(ApiService::saveBook(book));
        QCOMPARE(proxy->forwarded("POST", "/api/books"), 2);
        QCOMPARE(await(ApiService::getBooks()), QList<PublishingBook>{book});

        await(ApiService::addClient(Records::client("cl-1")));
        const PublishingSalesInvoice invoice = Records::salesInvoice();
        const QList<PublishingSaleItem> lines{Records::saleLine("l-1", "b-1", 3, 100)};
        // A document is asked for by its id after the limit: the server stored it, so the save
        // is done with one POST; the same save repeated is harmless.
        proxy->spoil("POST", "/api/sales-invoices", Fault::Silent);
        await(ApiService::saveSalesInvoice(invoice, lines), 20000);
        QCOMPARE(proxy->forwarded("POST", "/api/sales-invoices"), 1);
        QCOMPARE(proxy->forwarded("GET", "/api/sales-invoices/" + invoice.id.toUtf8()), 1);
        await(ApiService::saveSalesInvoice(invoice, lines));
        QCOMPARE(proxy->forwarded("POST", "/api/sales-invoices"), 2);
        QCOMPARE(await(ApiService::getSalesInvoices()).size(), 1);
        QCOMPARE(await(ApiService::getBooks()).at(0).quantity, book.quantity - 3);
    }

    // Another record under the same id is a real conflict: the server's own text, no
    // second try.
    void sameIdOtherContentFails()
    {
        PublishingBook book = Records::book("b-1", QStringLiteral("الأيام"));
        await(ApiService::saveBook(book));
        book.bookName = QStringLiteral("كتاب آخر");
        try {
            await(ApiService::saveBook(book));
            QFAIL("saved");
        } catch (const ApiException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("Exception: يوجد سجل محفوظ بنفس المعرف"));
        }
        QCOMPARE(proxy->forwarded("POST", "/api/books"), 2);
        QCOMPARE(await(ApiService::getBooks()).at(0).bookName, QStringLiteral("الأيام"));
        // The same content again (a save repeated under the id it kept) is the save done.
        book.bookName = QStringLiteral("الأيام");
        await(ApiService::saveBook(book));
        QCOMPARE(await(ApiService::getBooks()).size(), 1);
    }

    // A gateway that never lets the save through: a short Arabic sentence, never its page.
    void gatewayThatStaysDownFailsInArabic()
    {
        proxy->spoil("POST", "/api/books", Fault::HtmlPage, CreateRetries::kCreateAttempts);
        try {
            await(ApiService::saveBook(Records::book("b-9")), 20000);
            QFAIL("saved");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("السيرفر غير متاح حالياً (HTTP 502)، حاول مرة أخرى بعد قليل"));
        }
        QCOMPARE(proxy->forwarded("POST", "/api/books"), CreateRetries::kCreateAttempts);
        QCOMPARE(await(ApiService::getBooks()).size(), 1); // committed by the first, never doubled
    }
};

PUBLISHING_TEST(UnknownOutcomeTest)
#include "unknown_outcome_test.moc"
