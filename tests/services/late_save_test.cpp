// A document save the server answers only after the limit: the client asks, for a few seconds,
// for the document by the id it sent. Found is the save done, after a first 404 too (a server
// held up takes the create up after it answered the question); never found, or no answer, is an
// outcome unknown, said so, and the same save sent again carries the same id.
#include "models/app_exception.h"
#include "services/api_service.h"
#include "services/api_transport.h"
#include "services/create_retries.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <functional>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
const QString kToken = QStringLiteral("header.payload.signature");
constexpr int kSilenceMs = 400;
constexpr int kCheckMs = 500;

using Save = std::function<QCoro::Task<void>()>;

// A save of each kind of document, with its resource and the id it sends.
struct Kind
{
    const char *name;
    QString path;
    QString id;
    Save save;
};

QList<Kind> kinds()
{
    const PublishingSalesInvoice invoice = Records::salesInvoice();
    const PublishingSalesReturn salesReturn = Records::salesReturn();
    const PublishingPurchaseInvoice purchase = Records::purchaseInvoice();
    const PublishingPurchaseReturn purchaseReturn = Records::purchaseReturn();
    const JsonWrite::Object quotation{{QStringLiteral("id"), QStringLiteral("q-1")},
                                      {QStringLiteral("quotationNumber"), 3}};
    const JsonWrite::Object packing{{QStringLiteral("id"), QStringLiteral("p-1")},
                                    {QStringLiteral("packingNumber"), 4}};
    return {
        {"sales invoice", "/sales-invoices", invoice.id,
         [=] { return ApiService::saveSalesInvoice(invoice, invoice.items); }},
        {"quotation", "/quotations", "q-1", [=] { return ApiService::saveQuotation(quotation, {}); }},
        {"sales return", "/sales-returns", salesReturn.id,
         [=] { return ApiService::saveSalesReturn(salesReturn, salesReturn.items); }},
        {"packing list", "/packing-lists", "p-1", [=] { return ApiService::savePackingList(packing, {}); }},
        {"purchase invoice", "/purchase-invoices", purchase.id,
         [=] { return ApiService::savePurchaseInvoice(purchase, purchase.items); }},
        {"purchase return", "/purchase-returns", purchaseReturn.id,
         [=] { return ApiService::savePurchaseReturn(purchaseReturn, purchaseReturn.items); }},
    };
}

// The POST answered well after the limit (the server stored it meanwhile).
ScriptedResponse lateAnswer()
{
    ScriptedResponse late;
    late.status = 201;
    late.body = "{}";
    late.delayMs = 2000;
    return late;
}

// "METHOD path" of each request, in order.
QStringList wire(const ScriptedServer &server)
{
    QStringList out;
    for (const RecordedRequest &r : server.requests())
        out.append(r.method + QLatin1Char(' ') + r.target);
    return out;
}
} // namespace

Q_DECLARE_METATYPE(Save)

class LateSaveTest : public QObject
{
    Q_OBJECT

    ScriptedServer m_server;
    std::unique_ptr<ClientSandbox> m_sandbox;
    int m_silence = 0;
    int m_check = 0;

private slots:
    void initTestCase()
    {
        m_sandbox = std::make_unique<ClientSandbox>();
        m_sandbox->connect(m_server.apiBase(), kToken);
        m_silence = ApiTransport::silenceLimit();
        m_check = CreateRetries::storedCheckLimit();
        ApiTransport::setSilenceLimit(kSilenceMs);
        CreateRetries::setStoredCheckLimit(kCheckMs);
    }

    void cleanupTestCase()
    {
        ApiTransport::setSilenceLimit(m_silence);
        CreateRetries::setStoredCheckLimit(m_check);
        m_sandbox.reset();
    }

    void init() { m_server.clear(); }

    // Every kind: the POST once, then a GET of the document by its id; found is the save done.
    void foundAfterTheLimitIsSaved_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id");
        QTest::addColumn<Save>("save");
        for (const Kind &k : kinds())
            QTest::newRow(k.name) << k.path << k.id << k.save;
    }
    void foundAfterTheLimitIsSaved()
    {
        QFETCH(QString, path);
        QFETCH(QString, id);
        QFETCH(Save, save);
        m_server.script(QStringLiteral("POST"), QStringLiteral("/api") + path, lateAnswer());
        m_server.script(QStringLiteral("GET"), QStringLiteral("/api") + path + QLatin1Char('/') + id, 200,
                        json(QJsonObject{{QStringLiteral("id"), id}}));
        await(save(), 20000);
        QCOMPARE(wire(m_server),
                 (QStringList{QStringLiteral("POST /api") + path, QStringLiteral("GET /api") + path + '/' + id}));
        const RecordedRequest asked = m_server.requests().at(1);
        QCOMPARE(asked.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
        QVERIFY(asked.body.isEmpty());
    }

    // What the answers to the question make of the save: asked again while it is not found.
    void theQuestionsAnswerDecides_data()
    {
        QTest::addColumn<QList<int>>("answers"); // in order, the last repeating; 0: no answer
        QTest::addColumn<QString>("failure"); // empty: saved
        QTest::addColumn<int>("asks"); // the questions sent; 0: more than one
        const QString unknown = CreateRetries::unknownOutcomeText();
        QTest::newRow("stored") << QList<int>{200} << QString() << 1;
        QTest::newRow("stored after a first 404") << QList<int>{404, 200} << QString() << 2;
        QTest::newRow("never found") << QList<int>{404} << unknown << 0;
        QTest::newRow("no answer") << QList<int>{0} << unknown << 1;
        QTest::newRow("server failure") << QList<int>{500} << unknown << 1;
        QTest::newRow("not served one by one") << QList<int>{405} << unknown << 1;
    }
    void theQuestionsAnswerDecides()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QString, failure);
        QFETCH(int, asks);
        const PublishingSalesInvoice invoice = Records::salesInvoice();
        const QString record = QStringLiteral("/api/sales-invoices/") + invoice.id;
        m_server.script(QStringLiteral("POST"), QStringLiteral("/api/sales-invoices"), lateAnswer());
        for (int status : answers) {
            ScriptedResponse answer;
            answer.status = status;
            answer.noAnswer = status == 0;
            answer.body = status == 200 ? json(QJsonObject{{QStringLiteral("id"), invoice.id}}) : QByteArray("{}");
            m_server.script(QStringLiteral("GET"), record, answer);
        }
        QString shown;
        try {
            await(ApiService::saveSalesInvoice(invoice, invoice.items), 20000);
        } catch (const TimeoutException &e) {
            shown = e.displayText();
        }
        QCOMPARE(shown, failure);
        // The POST once, never sent again; then only the question.
        const QStringList sent = wire(m_server);
        QCOMPARE(sent.first(), QStringLiteral("POST /api/sales-invoices"));
        QCOMPARE(sent.mid(1), QStringList(sent.size() - 1, QStringLiteral("GET ") + record));
        if (asks > 0)
            QCOMPARE(sent.size() - 1, asks);
        else
            QVERIFY2(sent.size() - 1 > 1, qPrintable(sent.join(u',')));
    }

    // A server that lists the documents but does not serve them one by one (its 404 page for
    // an unknown route, or 405): every kind ends with the outcome unknown, never as not saved.
    void aServerWithoutTheRecordsRouteLeavesTheOutcomeUnknown_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Save>("save");
        QTest::addColumn<int>("status");
        for (const Kind &k : kinds()) {
            QTest::addRow("%s, 404 page", k.name) << k.path << k.save << 404;
            QTest::addRow("%s, 405", k.name) << k.path << k.save << 405;
        }
    }
    void aServerWithoutTheRecordsRouteLeavesTheOutcomeUnknown()
    {
        QFETCH(QString, path);
        QFETCH(Save, save);
        QFETCH(int, status);
        m_server.script(QStringLiteral("POST"), QStringLiteral("/api") + path, lateAnswer());
        ScriptedResponse noRoute;
        noRoute.status = status;
        noRoute.body = status == 404 ? QByteArray("<html><body>Cannot GET</body></html>") : QByteArray();
        noRoute.contentType = "text/html; charset=utf-8";
        m_server.setFallback(noRoute);
        const auto restore = qScopeGuard([this] { m_server.setFallback(ScriptedResponse{404, {}, "text/plain"}); });
        QString shown;
        try {
            await(save(), 20000);
            QFAIL("reported saved");
        } catch (const TimeoutException &e) {
            shown = e.displayText();
        }
        QCOMPARE(shown, CreateRetries::unknownOutcomeText());
        const QStringList sent = wire(m_server);
        QCOMPARE(sent.count(QStringLiteral("POST /api") + path), 1);
        QVERIFY2(sent.size() > 1
                     && sent.mid(1).filter(QStringLiteral("GET /api") + path + '/').size() == sent.size() - 1,
                 qPrintable(sent.join(u',')));
    }

    // When the outcome is unknown, the save pressed again sends the same document, id and
    // all: the server stores it once.
    void unknownOutcomeSavedAgainSendsTheSameId()
    {
        const PublishingSalesInvoice invoice = Records::salesInvoice();
        const QString record = QStringLiteral("/api/sales-invoices/") + invoice.id;
        m_server.script(QStringLiteral("POST"), QStringLiteral("/api/sales-invoices"), lateAnswer());
        m_server.script(QStringLiteral("POST"), QStringLiteral("/api/sales-invoices"), 201, "{}");
        ScriptedResponse silent;
        silent.noAnswer = true;
        m_server.script(QStringLiteral("GET"), record, silent);
        QVERIFY_THROWS_EXCEPTION(TimeoutException, await(ApiService::saveSalesInvoice(invoice, invoice.items), 20000));
        await(ApiService::saveSalesInvoice(invoice, invoice.items), 20000);
        const QList<RecordedRequest> sent = m_server.requests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(2).method, QStringLiteral("POST"));
        QCOMPARE(sent.at(2).body, sent.at(0).body);
        QCOMPARE(QJsonDocument::fromJson(sent.at(2).body)["invoice"]["id"].toString(), invoice.id);
    }

    // A record that cannot be read back by its id (a book) fails with the time-out as before,
    // asking nothing.
    void createWithoutAPlaceToAskFailsAsBefore()
    {
        ScriptedResponse late = lateAnswer();
        m_server.script(QStringLiteral("POST"), QStringLiteral("/api/books"), late);
        QVERIFY_THROWS_EXCEPTION(TimeoutException, await(ApiService::saveBook(Records::book("b-1")), 20000));
        QCOMPARE(wire(m_server), QStringList{QStringLiteral("POST /api/books")});
    }
};

PUBLISHING_TEST(LateSaveTest)
#include "late_save_test.moc"
