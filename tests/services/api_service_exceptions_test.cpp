// The resource operations' exceptions to the common rules: failure texts taken from the
// answer, next-number readers, key normalisation of document lists, answers of the wrong
// shape, ids and backup names in paths, and the company logo.
#include "services/api_service.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
// Both servers are connected with this one token, so switching between them changes only the
// address.
const QString kToken = QStringLiteral("header.payload.signature");

// Gives an empty object when the body is not JSON or its top level is not an object, because
// QJsonDocument::object() reports neither case. Hand it the text of exactly one object.
QJsonObject objectOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}
using Call = std::function<QCoro::Task<void>()>;

// The message of the ApiException the call raises; fails the test when it raises none.
QString apiFailure(const Call &call)
{
    // Only ApiException becomes a text. An exception of an unrelated type, such as a format
    // failure from a badly shaped answer, leaves the helper and fails the test under its own name.
    try {
        // The call is made inside the try as well as awaited there, so a refusal thrown before a
        // task exists is caught like one thrown while it runs.
        await(call());
    } catch (const ApiException &e) {
        return e.message();
    }
    // A marker is returned because QFAIL cannot be used in a function with a return value. The
    // test fails through the caller's QCOMPARE, whose expected text is never this one.
    return QStringLiteral("<no ApiException>");
}
} // namespace

// Call is a column type in several data tables, and QTest stores and fetches cells by meta type.
// The macro has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class ApiServiceExceptionsTest : public QObject
{
    Q_OBJECT

    TestSupport::ScriptedServer m_server;
    // Declared after the server, so that even without cleanupTestCase it would be destroyed first,
    // while the server it was connected to still exists.
    std::unique_ptr<ClientSandbox> m_sandbox;

private slots:
    // Runs once for the whole class. The connection made here is shared by the tests that follow,
    // so a test that connects the sandbox elsewhere has to connect it back.
    void initTestCase()
    {
        m_sandbox = std::make_unique<ClientSandbox>();
        m_sandbox->connect(m_server.apiBase(), kToken);
    }

    void cleanupTestCase() { m_sandbox.reset(); }

    // QTest calls this before every test function and again before every data row. The tests that
    // expect zero recorded requests rely on starting from an empty record.
    void init() { m_server.clear(); }

    // ---- failure texts taken from the answer ----

    void finalizePeriodMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        // Expected whenever the answer holds no non-empty text under "error", whatever the status
        // or content type.
        const QString fallback = QStringLiteral("فشل ترحيل الفترة");
        QTest::newRow("server text") << 400 << QStringLiteral(R"({"error":"الفترة مقفلة"})").toUtf8()
                                     << QByteArray("application/json") << QStringLiteral("الفترة مقفلة");
        QTest::newRow("not json") << 500 << QByteArray("Internal error") << QByteArray("text/plain") << fallback;
        // An empty text counts as no text here, so the fallback is shown. Saving the app config
        // treats the same body differently and keeps the empty text.
        QTest::newRow("empty error") << 400 << QByteArray(R"({"error":""})") << QByteArray("application/json")
                                     << fallback;
        // The number is not turned into the text "12"; only a JSON string is taken as the server's
        // message.
        QTest::newRow("error not text") << 400 << QByteArray(R"({"error":12})") << QByteArray("application/json")
                                        << fallback;
        // Only the key "error" is looked at, so a text under "message" does not replace the
        // fallback.
        QTest::newRow("no error") << 400 << QByteArray(R"({"message":"x"})") << QByteArray("application/json")
                                  << fallback;
        // Valid JSON, but a list has no "error" key to look up, so it ends like a body that is not
        // JSON.
        QTest::newRow("array") << 400 << QByteArray(R"(["x"])") << QByteArray("application/json") << fallback;
    }
    void finalizePeriodMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        m_server.script("POST", "/api/journal-entries/finalize", status, body, contentType);
        // The lambda only makes the task; apiFailure awaits it, which is what brings the exception
        // into its try block.
        QCOMPARE(apiFailure([] { return ApiService::finalizePeriod("2024-12-31"); }), expected);
    }

    void saveAppConfigMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        // Stands for every body without a string under "error". The status is 403 in all rows, so
        // the body alone decides the text.
        const QString fallback = "Failed to save config";
        QTest::newRow("server text") << QStringLiteral(R"({"error":"كلمة المرور قصيرة"})").toUtf8()
                                     << QByteArray("application/json") << QStringLiteral("كلمة المرور قصيرة");
        // The raw body is not shown: "Forbidden" gives way to the fallback. Saving the company
        // settings, in contrast, appends a plain text body to its failure.
        QTest::newRow("plain text body") << QByteArray("Forbidden") << QByteArray("text/plain") << fallback;
        // An empty "error" text is still the server's message.
        QTest::newRow("empty error") << QByteArray(R"({"error":""})") << QByteArray("application/json") << QString("");
        // JSON null is not a string, so it leads to the fallback, while the empty string in the
        // row before is kept as it is.
        QTest::newRow("null error") << QByteArray(R"({"error":null})") << QByteArray("application/json") << fallback;
        QTest::newRow("error not text") << QByteArray(R"({"error":7})") << QByteArray("application/json") << fallback;
        QTest::newRow("no error") << QByteArray("{}") << QByteArray("application/json") << fallback;
    }
    void saveAppConfigMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        m_server.script("PUT", "/api/settings/config", 403, body, contentType);
        QCOMPARE(apiFailure([] {
                     return ApiService::saveAppConfig(JsonWrite::Object{{"username", "a"}, {"password", "b"}});
                 }),
                 expected);
    }

    // A refused company-settings save must not pass as stored: the identity store caches
    // what it saved.
    void saveSettingsFailsOnRefusal()
    {
        // The body follows a fixed prefix: "Failed to save settings: " and "database locked" make
        // up the expected text.
        m_server.script("PUT", "/api/settings", 500, "database locked", "text/plain");
        QCOMPARE(apiFailure([] {
                     return ApiService::saveSettings(JsonWrite::Object{{"company_name", "Dar"}});
                 }),
                 QString("Failed to save settings: database locked"));
        m_server.clear();
        // The same save answered with 200 must end without an exception. No comparison is needed,
        // since an exception thrown out of await fails the test.
        m_server.script("PUT", "/api/settings", 200, "{}");
        await(ApiService::saveSettings(JsonWrite::Object{{"company_name", "Dar"}}));
    }

    // ---- next-number readers ----

    void nextNumber_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("failure");
        // Wraps a reader that yields an int in discard, so that all six fit the void task type of
        // Call. The reader is captured by value because the stored row is run after this function
        // has returned.
        auto row = [](const char *name, std::function<QCoro::Task<int>()> reader, const char *route,
                      const char *failure) {
            QTest::newRow(name) << Call([reader] { return discard(reader()); }) << QString(route) << QString(failure);
        };
        row("sales invoice", ApiService::getNextSalesInvoiceNumber, "/api/sales-invoices/next-number",
            "Failed to get next invoice number");
        row("quotation", ApiService::getNextQuotationNumber, "/api/quotations/next-number",
            "Failed to get next quotation number");
        row("packing list", ApiService::getNextPackingNumber, "/api/packing-lists/next-number",
            "Failed to get next packing number");
        row("sales return", ApiService::getNextSalesReturnNumber, "/api/sales-returns/next-number",
            "Failed to get next return number");
        row("purchase invoice", ApiService::getNextPurchaseInvoiceNumber, "/api/purchase-invoices/next-number",
            "Failed to get next purchase invoice number");
        row("purchase return", ApiService::getNextPurchaseReturnNumber, "/api/purchase-returns/next-number",
            "Failed to get next purchase return number");
    }
    // A refused status fails for all six readers alike: answering 1 would hand out a number
    // that may already be taken.
    void nextNumber()
    {
        QFETCH(Call, call);
        QFETCH(QString, route);
        QFETCH(QString, failure);
        // Two different refusals must give the same fixed text, and neither body, "not found" or
        // "busy", may appear in it. In particular a 404 is not read as "no documents yet, start at
        // 1".
        m_server.script("GET", route, 404, "not found", "text/plain");
        QCOMPARE(apiFailure(call), failure);
        m_server.script("GET", route, 503, "busy", "text/plain");
        QCOMPARE(apiFailure(call), failure);
    }

    void nextNumberValue()
    {
        // The server already sends the next number, so 42 is handed on as 42, without adding one.
        m_server.script("GET", "/api/sales-returns/next-number", 200, R"({"nextNumber": 42})");
        QCOMPARE(await(ApiService::getNextSalesReturnNumber()), 42);
        // Keys beside "nextNumber" are ignored and do not make the answer unreadable.
        m_server.script("GET", "/api/purchase-invoices/next-number", 200, R"({"nextNumber": 1001, "other": "x"})");
        QCOMPARE(await(ApiService::getNextPurchaseInvoiceNumber()), 1001);
    }

    void nextNumberOfWrongKind_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // A fraction is refused, not cut to 7: a rounded document number could belong to another
        // document.
        QTest::newRow("real") << QByteArray(R"({"nextNumber": 7.5})");
        // The digits are right but the JSON kind is wrong, and text is not converted to a number.
        QTest::newRow("text") << QByteArray(R"({"nextNumber": "7"})");
        // A missing key fails instead of giving a default such as 0 or 1, which would look like a
        // real number to the caller.
        QTest::newRow("missing") << QByteArray(R"({"next": 7})");
        QTest::newRow("array") << QByteArray("[7]");
        QTest::newRow("not json") << QByteArray("seven");
    }
    void nextNumberOfWrongKind()
    {
        QFETCH(QByteArray, answer);
        m_server.script("GET", "/api/packing-lists/next-number", 200, answer);
        // The status was 200, so this is a format failure and not the reader's "Failed to get next
        // packing number" text, which belongs to refused statuses.
        QVERIFY_THROWS_EXCEPTION(FormatException, await(ApiService::getNextPackingNumber()));
    }

    // All six wait at most 10 seconds; run together so the test takes the limit once.
    void nextNumberTimesOut()
    {
        // The last field is true here and false in the fallbacks that do answer: the server takes
        // the request and sends nothing back, so only the client's own limit can end the call.
        const ScriptedResponse silent{200, {}, "application/json", 0, true};
        // A server of its own keeps the unanswered requests away from m_server, which the other
        // tests share.
        ScriptedServer silentServer;
        silentServer.setFallback(silent);
        m_sandbox->connect(silentServer.apiBase(), kToken);
        // Runs on every way out, including the early return of a failed QVERIFY. As it is declared
        // after silentServer it runs before that server is destroyed, so the client is never left
        // connected to a server that is gone.
        auto restore = qScopeGuard([this] { m_sandbox->connect(m_server.apiBase(), kToken); });

        // Two flags keep "has ended" apart from "ended by the limit": a reader that fails in
        // another way is done but not timedOut.
        struct Outcome
        {
            bool timedOut = false;
            bool done = false;
        };
        // Each outcome is shared with its coroutine. Should the wait below give up first, a
        // coroutine still running writes into memory it keeps alive itself.
        QList<std::shared_ptr<Outcome>> outcomes;
        // Holds the running tasks until the test returns. QCoro::Task can be moved but not copied,
        // which std::vector allows for.
        std::vector<QCoro::Task<void>> runs;
        const QList<std::function<QCoro::Task<int>()>> readers{ApiService::getNextSalesInvoiceNumber,
                                                               ApiService::getNextQuotationNumber,
                                                               ApiService::getNextPackingNumber,
                                                               ApiService::getNextSalesReturnNumber,
                                                               ApiService::getNextPurchaseInvoiceNumber,
                                                               ApiService::getNextPurchaseReturnNumber};
        QElapsedTimer clock;
        clock.start();
        // A QCoro task starts running as soon as it is made and comes back at its first
        // suspension, so this loop sets all six requests going before any of them ends.
        for (const auto &reader : readers) {
            auto outcome = std::make_shared<Outcome>();
            outcomes.append(outcome);
            // The lambda captures nothing on purpose. Parameters are copied into the coroutine's
            // own frame, whereas captures would live in the lambda object, a temporary that is
            // gone after this statement while the coroutine is still waiting.
            runs.push_back(
                [](std::function<QCoro::Task<int>()> read, std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
                    // No exception may leave the coroutine, since nobody awaits these tasks. An
                    // unexpected one is dropped here and shows up later as timedOut being false.
                    try {
                        co_await read();
                    } catch (const TimeoutException &) {
                        out->timedOut = true;
                    } catch (...) {}
                    // Set after the try on every path, so that the wait ends for a wrong kind of
                    // failure too and the test can report it without running into its own limit.
                    out->done = true;
                }(reader, outcome));
        }
        // The macro keeps the event loop turning while it waits, and replies and timers need that
        // loop. Its 15 seconds lie above the 10 second limit, so a client that keeps the limit
        // always finishes first.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o->done; }),
                                 15000);
        // Taken right after the wait, before the other checks can add to it.
        const qint64 elapsed = clock.elapsed();
        for (const auto &outcome : outcomes)
            QVERIFY(outcome->timedOut);
        // The lower bound leaves half a second for a timer that fires early and shows that the
        // readers did not give up at once. The upper bound lies well below 20 seconds, so even two
        // readers waiting one after the other would fail. The measured time is printed on failure.
        QVERIFY2(elapsed >= 9500 && elapsed < 14000, qPrintable(QString::number(elapsed)));
        // One request for each reader: none failed before sending, and none was sent again after
        // its limit passed.
        QCOMPARE(silentServer.requests().size(), 6);
    }

    // ---- key normalisation of document lists ----

    void salesInvoicesAreNormalised()
    {
        // The keys arrive in lower case and must reach the record's fields, in the document as
        // well as in its lines. "currencyrate" and "divideby" carry different values, 2 and 3, so
        // that mixing them up would show.
        m_server.script("GET", "/api/sales-invoices", 200, R"([{
            "id": "inv-1", "invoicenumber": 12, "clientid": "c-1", "valuediscount": 5,
            "currencyname": "USD", "currencyrate": 2, "divideby": 3, "iscash": 1, "paymentsource": "treasury",
            "items": [{"id": "l-1", "bookid": "b-9", "bookname": "Nine", "quantity": 2, "currencyprice": 4.5}]
        }])");
        const QList<PublishingSalesInvoice> invoices = await(ApiService::getSalesInvoices());
        QCOMPARE(invoices.size(), 1);
        const PublishingSalesInvoice &invoice = invoices.first();
        QCOMPARE(invoice.number, 12);
        // "clientid" fills partyId; purchase documents fill the same field from "supplierid".
        QCOMPARE(invoice.partyId, std::optional<QString>("c-1"));
        QCOMPARE(invoice.cashDiscount, 5.0);
        QCOMPARE(invoice.currencyName, std::optional<QString>("USD"));
        // The 2 comes from "currencyrate". Reading "divideby" by mistake would give 3.
        QCOMPARE(invoice.multiplyBy, std::optional<double>(2));
        // The answer holds the number 1, not true; it has to be read as a yes.
        QCOMPARE(invoice.isCash, true);
        QCOMPARE(invoice.paymentSource, QString("treasury"));
        QCOMPARE(invoice.items.size(), 1);
        // Normalising the top level alone would leave "bookid" unread and this field without its
        // value.
        QCOMPARE(invoice.items.first().bookId, QString("b-9"));
        QCOMPARE(invoice.items.first().bookName, QString("Nine"));
        QCOMPARE(invoice.items.first().currencyPrice, std::optional<double>(4.5));
    }

    void returnsAndPurchasesAreNormalised()
    {
        // The link to the returned invoice has lower-case keys of its own, and the line carries a
        // total in currency, 9, beside the document's net total of 80.
        m_server.script("GET", "/api/sales-returns", 200, R"([{"id": "sr-1", "returnnumber": 3,
            "originalinvoiceid": "inv-1", "originalinvoicenumber": 12, "nettotal": 80,
            "items": [{"id": "rl-1", "bookid": "b-1", "currencytotal": 9}]}])");
        const QList<PublishingSalesReturn> returns = await(ApiService::getSalesReturns());
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.first().number, 3);
        QCOMPARE(returns.first().originalInvoiceId, std::optional<QString>("inv-1"));
        QCOMPARE(returns.first().netTotal, 80.0);
        QCOMPARE(returns.first().items.first().bookId, QString("b-1"));
        QCOMPARE(returns.first().items.first().currencyTotal, std::optional<double>(9));

        // The line has no "bookid", only a name, a selling price and a category, and must still be
        // read.
        m_server.script("GET", "/api/purchase-invoices", 200, R"([{"id": "pi-1", "invoicenumber": 4,
            "supplierid": "s-1", "suppliername": "Paper Co", "valuediscount": 10,
            "items": [{"id": "pl-1", "bookname": "New", "sellingprice": 70, "categoryid": "c-2"}]}])");
        const QList<PublishingPurchaseInvoice> purchases = await(ApiService::getPurchaseInvoices());
        QCOMPARE(purchases.size(), 1);
        QCOMPARE(purchases.first().partyId, std::optional<QString>("s-1"));
        QCOMPARE(purchases.first().partyName, std::optional<QString>("Paper Co"));
        QCOMPARE(purchases.first().cashDiscount, 10.0);
        QCOMPARE(purchases.first().items.first().sellingPrice, std::optional<double>(70));
        QCOMPARE(purchases.first().items.first().categoryId, std::optional<QString>("c-2"));

        // Only the supplier's name is sent, without an id, and the name must arrive on its own.
        m_server.script("GET", "/api/purchase-returns", 200, R"([{"id": "pr-1", "returnnumber": 2,
            "suppliername": "Paper Co", "items": [{"id": "prl-1", "bookid": "b-3"}]}])");
        const QList<PublishingPurchaseReturn> purchaseReturns = await(ApiService::getPurchaseReturns());
        QCOMPARE(purchaseReturns.size(), 1);
        QCOMPARE(purchaseReturns.first().number, 2);
        QCOMPARE(purchaseReturns.first().partyName, std::optional<QString>("Paper Co"));
        QCOMPARE(purchaseReturns.first().items.first().bookId, QString("b-3"));
    }

    void registerRowsAreNormalisedQuotationsAreNot()
    {
        // The inner "clientid" is bait: renaming in register rows stops at the top level, so a
        // nested object keeps its keys as sent.
        const QByteArray rows = R"([{"invoicenumber": 5, "buyername": "Walk-in", "nested": {"clientid": "x"}}])";
        m_server.script("GET", "/api/sales-invoices/public-sales", 200, rows);
        const QList<QJsonObject> register_ = await(ApiService::getPublicSalesRegister());
        QCOMPARE(register_.size(), 1);
        // The whole row is compared, so a lower-case key left standing beside its renamed form
        // would fail as well.
        QCOMPARE(register_.first(), (QJsonObject{{"invoiceNumber", 5},
                                                 {"buyerName", "Walk-in"},
                                                 {"nested", QJsonObject{{"clientid", "x"}}}}));

        // Quotations are handed on as plain JSON. "quotationnumber", "clientid" and the line's
        // "bookid" must all stay in lower case.
        const QByteArray lower =
            R"([{"id": "q-1", "quotationnumber": 3, "clientid": "c", "items": [{"bookid": "b"}]}])";
        m_server.script("GET", "/api/quotations", 200, lower);
        const QList<QJsonObject> quotations = await(ApiService::getQuotations());
        QCOMPARE(quotations.size(), 1);
        // Taking one character off each end removes the list's brackets and leaves the text of its
        // single object. This works only while the list holds exactly one element.
        QCOMPARE(quotations.first(), objectOf(lower.mid(1, lower.size() - 2)));

        // Packing lists are passed through in the same way, so "invoicetype" is looked up under
        // its lower-case name.
        m_server.script("GET", "/api/packing-lists", 200, R"([{"id": "p-1", "invoicetype": "sales"}])");
        QCOMPARE(await(ApiService::getPackingLists()).first().value("invoicetype").toString(), QString("sales"));
    }

    // One sales invoice, asked for by its id: read with its lines as the list reads each,
    // none when the server has none of that id, and nothing asked for an empty id.
    void oneSalesInvoiceByItsId()
    {
        // The route is scripted with a plain blank while the recorded target has %20: scripts are
        // matched by the decoded path, and the target keeps what was sent.
        m_server
            .script("GET", "/api/sales-invoices/inv 7", 200,
                    R"({"id": "inv 7", "invoicenumber": 7, "items": [{"id": "l-1", "bookid": "b-3", "quantity": 2}]})");
        const std::optional<PublishingSalesInvoice> found = await(ApiService::getSalesInvoice("inv 7"));
        QCOMPARE(m_server.lastRequest().target, QString("/api/sales-invoices/inv%207"));
        QVERIFY(found);
        QCOMPARE(found->id, QString("inv 7"));
        QCOMPARE(found->number, 7);
        QCOMPARE(found->items.size(), 1);
        QCOMPARE(found->items.first().bookId, QString("b-3"));

        // A 404 means "no such invoice" here and gives no value, even though the body holds an
        // "error" text that could have been raised as a failure.
        m_server.script("GET", "/api/sales-invoices/gone", 404, R"({"error": "غير موجود"})");
        QVERIFY(!await(ApiService::getSalesInvoice("gone")));

        // Drops the two requests made above, so that the empty record further down proves that the
        // empty id sent nothing.
        m_server.clear();
        QVERIFY(!await(ApiService::getSalesInvoice(QString())));
        QVERIFY(m_server.requests().isEmpty());

        // An invoice without "items" is unreadable, just as in the list. It is not taken for an
        // invoice with no lines, nor for one that was not found.
        m_server.script("GET", "/api/sales-invoices/bare", 200, R"({"id": "bare"})");
        QVERIFY_THROWS_EXCEPTION(FormatException, await(ApiService::getSalesInvoice("bare")));
    }

    // ---- answers of the wrong shape ----

    void wrongShape_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("answer");
        // discard drops each operation's own result type, so that calls yielding records, lists
        // and listings share one column.
        const Call settings = [] { return discard(ApiService::getSettings()); };
        const Call books = [] { return discard(ApiService::getBooks()); };
        const Call invoices = [] { return discard(ApiService::getSalesInvoices()); };
        const Call notes = [] { return discard(ApiService::getNotes()); };
        const Call backups = [] { return discard(ApiService::listBackups()); };
        const Call fullBackups = [] { return discard(ApiService::listFullBackups()); };
        const Call schedule = [] { return discard(ApiService::getBackupSchedule()); };
        QTest::newRow("list where an object is read")
            << settings << "/api/settings" << QByteArray(R"([{"company_name": "x"}])");
        // Backup listings are wrapped in an object, so a bare list is refused even when it is
        // empty.
        QTest::newRow("backup list as array") << backups << "/api/backup/list" << QByteArray("[]");
        // A wrong kind under the listing's own key fails the whole answer. Only single entries
        // inside a proper list are counted and skipped.
        QTest::newRow("backup listing not a list")
            << backups << "/api/backup/list" << QByteArray(R"({"databases": {"name": "a.sql", "size": 12}})");
        QTest::newRow("full backup listing a text")
            << fullBackups << "/api/backup/full-list" << QByteArray(R"({"backups": "f"})");
        // Each field has the right JSON kind; 24 is refused for its value, as the hours of a day
        // end at 23. An out-of-range value is reported like a wrong shape.
        QTest::newRow("schedule hour past the day")
            << schedule << "/api/backup/schedule" << QByteArray(R"({"enabled": true, "hour": 24, "minute": 0})");
        QTest::newRow("object where a list is read") << books << "/api/books" << QByteArray(R"({"books": []})");
        QTest::newRow("not json") << books << "/api/books" << QByteArray("<html>ok</html>");
        // The first element is readable, yet the whole list fails: outside the backup listings a
        // bad element is not skipped.
        QTest::newRow("element not an object") << notes << "/api/notes" << QByteArray(R"([{"id": "n"}, 3])");
        // A number is not converted to a text id.
        QTest::newRow("record field of wrong kind") << books << "/api/books" << QByteArray(R"([{"id": 5}])");
        // Element "a" shows that an empty "items" list is fine. Only the missing key in "b" makes
        // the answer unreadable.
        QTest::newRow("document without items")
            << invoices << "/api/sales-invoices" << QByteArray(R"([{"id": "a", "items": []}, {"id": "b"}])");
        QTest::newRow("document items not a list")
            << invoices << "/api/sales-invoices" << QByteArray(R"([{"id": "a", "items": {}}])");
    }
    void wrongShape()
    {
        QFETCH(Call, call);
        QFETCH(QString, route);
        QFETCH(QByteArray, answer);
        m_server.script("GET", route, 200, answer);
        // ApiException has a handler of its own only to name the mistake: a 200 answer that cannot
        // be read must not look like a refusal by the server. QFAIL returns from the test, so
        // nothing after it runs.
        try {
            await(call());
            QFAIL("the answer was accepted");
        } catch (const ApiException &e) {
            QFAIL(qPrintable("a refusal text instead of a format failure: " + e.message()));
        } catch (const FormatException &e) {
            // The text is meant for display, so it must not be empty, and displayText must not
            // carry the "Exception: " prefix.
            QVERIFY(!e.message().isEmpty());
            QVERIFY(!e.displayText().startsWith("Exception: "));
        }
    }

    // A backup listing is read entry by entry: an entry that cannot be read is counted and
    // hides none of the others.
    void backupListingsCountWhatTheyCannotRead()
    {
        // Of three entries one is readable: "a.sql" gives its size as text, "b.sql" gives 12 as a
        // number, and 3 is no object. That makes one entry and a count of two.
        m_server.script("GET", "/api/backup/list", 200,
                        R"({"databases": [{"name": "a.sql", "size": "12"}, {"name": "b.sql", "size": 12}, 3]})");
        const BackupListing databases = await(ApiService::listBackups());
        QCOMPARE(databases.entries.size(), 1);
        QCOMPARE(databases.entries.first().name, QStringLiteral("b.sql"));
        QCOMPARE(databases.entries.first().size, qint64(12));
        QCOMPARE(databases.unreadable, 2);
        // Here "f" fails because its version is an object and null is no entry, while the numeric
        // version 2 of "g" is accepted and turned into the text "2".
        m_server.script("GET", "/api/backup/full-list", 200,
                        R"({"backups": [{"name": "f", "version": {}}, {"name": "g", "version": 2}, null]})");
        const BackupListing full = await(ApiService::listFullBackups());
        QCOMPARE(full.entries.size(), 1);
        QCOMPARE(full.entries.first().version, QStringLiteral("2"));
        QCOMPARE(full.unreadable, 2);
        m_server.clear();
        // Without the "backups" key the result equals a default listing and nothing fails, unlike
        // a key that is present with the wrong kind.
        m_server.script("GET", "/api/backup/full-list", 200, R"({"other": []})");
        QCOMPARE(await(ApiService::listFullBackups()), BackupListing{});
    }

    // A restore answered 200 has replaced the data whatever its body holds: the message is
    // the server's text, none when there is no readable one; no answer of 200 fails.
    void restoresAnsweredDoneWhateverTheirBody_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("message") << QByteArray(R"({"message": "تم", "backup": "x.sql"})")
                                 << std::optional<QString>(QStringLiteral("تم"));
        QTest::newRow("no message") << QByteArray("{}") << std::optional<QString>();
        // The number is not converted to "5"; the restore still counts as done, only without a
        // message.
        QTest::newRow("message a number") << QByteArray(R"({"message": 5})") << std::optional<QString>();
        // A text of blanks alone is treated as no message, so the caller does not show an empty
        // notice.
        QTest::newRow("message blank") << QByteArray(R"({"message": "  "})") << std::optional<QString>();
        QTest::newRow("empty body") << QByteArray() << std::optional<QString>();
        QTest::newRow("a list") << QByteArray("[1]") << std::optional<QString>();
        QTest::newRow("no JSON") << QByteArray("<html>ok</html>") << std::optional<QString>();
    }
    void restoresAnsweredDoneWhateverTheirBody()
    {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<QString>, message);
        // Each of the four restore calls below has its own route, and all get the same body, so
        // one row checks that they read it alike.
        for (const char *route : {"/api/backup/restore-db", "/api/backup/restore-db-file", "/api/backup/full-restore",
                                  "/api/backup/full-restore-upload"})
            m_server.script("POST", route, 200, answer);
        QCOMPARE(await(ApiService::restoreDbBackup(QStringLiteral("a.sql"))).message, message);
        QCOMPARE(await(ApiService::restoreDbFromFile("SELECT 1;")).message, message);
        QCOMPARE(await(ApiService::restoreFullBackup(QStringLiteral("f"))).message, message);
        QCOMPARE(await(ApiService::restoreFullBackupUpload("gz")).message, message);
    }

    // Long lists are decoded on the thread pool: their failures reach the caller whole, with
    // the text they had on the calling thread.
    void backgroundDecodeFailureKeepsItsText_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        const Call books = [] { return discard(ApiService::getBooks()); };
        const Call invoices = [] { return discard(ApiService::getSalesInvoices()); };
        const Call movements = [] { return discard(ApiService::getHouseTransactions()); };
        // Positions count from zero: in this list the record "b-1" is at 0 and the number 3 at 1.
        QTest::newRow("element not an object") << books << "/api/books" << QByteArray(R"([{"id": "b-1"}, 3])")
                                               << "Expected a JSON object at position 1 of the list, got a number";
        // Element 1 is "b", the second document. The text names the missing key and the element,
        // which the wrong-shape test above does not check.
        QTest::newRow("document without items")
            << invoices << "/api/sales-invoices" << QByteArray(R"([{"id": "a", "items": []}, {"id": "b"}])")
            << "Expected a JSON array under \"items\" of element 1";
        QTest::newRow("object where a list is read") << movements << "/api/house-treasury" << QByteArray("{}")
                                                     << "Expected a JSON array in the answer, got a JSON object";
    }
    void backgroundDecodeFailureKeepsItsText()
    {
        QFETCH(Call, call);
        QFETCH(QString, route);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        m_server.script("GET", route, 200, answer);
        // Only FormatException is expected. Any other type, for instance one changed on its way
        // between threads, is not caught here and fails the test.
        try {
            await(call());
            QFAIL("the answer was accepted");
        } catch (const FormatException &e) {
            QCOMPARE(e.message(), text);
        }
    }

    void emptyListsAndResults()
    {
        m_server.script("GET", "/api/clients", 200, "[]");
        QVERIFY(await(ApiService::getClients(true)).isEmpty());
        // The second record has nothing but an id and is still read: absent fields do not make a
        // book unreadable.
        m_server.script("GET", "/api/books", 200, R"([{"id": "b-1", "bookName": "One", "price": 10}, {"id": "b-2"}])");
        const QList<PublishingBook> books = await(ApiService::getBooks());
        QCOMPARE(books.size(), 2);
        QCOMPARE(books.at(0).bookName, QString("One"));
        QCOMPARE(books.at(1).id, QString("b-2"));
        // A 201 counts as success like a 200, and the answer's object reaches the caller with the
        // server's message in it.
        m_server.script("POST", "/api/accounts/bulk", 201, R"({"message": "تمت إضافة 2 حساب", "count": 2})");
        const QJsonObject answer = await(ApiService::bulkAddAccounts({JsonWrite::Object{{"code", "1"}}}));
        QCOMPARE(answer.value("message").toString(), QStringLiteral("تمت إضافة 2 حساب"));
        m_server.script("GET", "/api/journal-entries/counts", 200, R"({"automated": 3, "manual": 4, "total": 7})");
        QCOMPARE(await(ApiService::getJournalCounts()).value("total").toInt(), 7);
    }

    // ---- the company logo ----

    void companyLogo_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected"); // "<none>" for none
        QTest::newRow("text") << QByteArray(R"({"logo": "iVBORw0KGgo="})") << "iVBORw0KGgo=";
        // An empty text means that there is no logo, the same as null or a missing key, so callers
        // have one case to handle.
        QTest::newRow("empty text") << QByteArray(R"({"logo": ""})") << "<none>";
        QTest::newRow("null") << QByteArray(R"({"logo": null})") << "<none>";
        QTest::newRow("missing") << QByteArray("{}") << "<none>";
    }
    void companyLogo()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        m_server.script("GET", "/api/settings/logo", 200, answer);
        const std::optional<QString> logo = await(ApiService::getCompanyLogo());
        QCOMPARE(logo.value_or("<none>"), expected);
    }

    // Null and a missing key mean "no logo", but a number is a malformed answer and must not pass
    // as one.
    void companyLogoOfWrongKind()
    {
        m_server.script("GET", "/api/settings/logo", 200, R"({"logo": 12})");
        QVERIFY_THROWS_EXCEPTION(FormatException, await(ApiService::getCompanyLogo()));
    }

    // The null QString has to go out as an empty text, not as null and not left out. Reading gives
    // no logo for an empty text, so this is how a stored logo is cleared.
    void emptyLogoIsSent()
    {
        m_server.script("PUT", "/api/settings/logo", 200, "{}");
        await(ApiService::saveCompanyLogo(QString()));
        QCOMPARE(m_server.lastRequest().body, QByteArray(R"({"logo":""})"));
    }

    // ---- ids and names in paths ----

    void idsArePercentEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encoded");
        // Left as it is, the slash would split the id into two path segments and address another
        // route.
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb";
        // A bare question mark would end the path and turn the rest into a query. The equals sign
        // is encoded too.
        QTest::newRow("query") << "x?admin=1"
                               << "x%3Fadmin%3D1";
        // Whatever follows a bare # is a fragment, which HTTP clients do not send, so the server
        // would see only "x".
        QTest::newRow("fragment") << "x#y"
                                  << "x%23y";
        QTest::newRow("blank") << "a b"
                               << "a%20b";
        // Dots within a longer segment have no special meaning in a path and stay as they are.
        QTest::newRow("dots inside") << "a..b"
                                     << "a..b";
        // The letters are encoded as UTF-8 bytes: four letters of two bytes each give eight
        // escapes.
        QTest::newRow("arabic") << QStringLiteral("كتاب") << "%D9%83%D8%AA%D8%A7%D8%A8";
        QTest::newRow("uuid") << "0b6f2a44-1c1e-4b8e-9a57-0c7c2f8e3d11"
                              << "0b6f2a44-1c1e-4b8e-9a57-0c7c2f8e3d11";
    }
    void idsArePercentEncoded()
    {
        QFETCH(QString, id);
        QFETCH(QString, encoded);
        // Each row reaches many different targets, so one general answer of 200 stands in for a
        // script per route. The targets are checked from the recorded requests.
        m_server.setFallback(ScriptedResponse{200, "{}", "application/json", 0, false});
        // Puts back a fallback of 404 even when a comparison fails and returns early, so that
        // later tests do not get a 200 for a route they never scripted.
        auto restore = qScopeGuard([this] { m_server.setFallback(ScriptedResponse{404, {}, "text/plain", 0, false}); });

        await(ApiService::deleteBook(id));
        QCOMPARE(m_server.lastRequest().target, "/api/books/" + encoded);
        await(ApiService::deleteEmployeeTransaction(id, id));
        QCOMPARE(m_server.lastRequest().target, "/api/employees/" + encoded + "/transactions/" + encoded);
        // The employee's id is an argument, but the transaction's id is taken from the record
        // itself.
        await(ApiService::updateEmployeeTransaction(id, EmployeeTransaction{.id = id}));
        QCOMPARE(m_server.lastRequest().target, "/api/employees/" + encoded + "/transactions/" + encoded);
        // The id comes out of the JSON object here, and it must be encoded like one passed as an
        // argument.
        await(ApiService::updateQuotation(JsonWrite::Object{{"id", id}}, {}));
        QCOMPARE(m_server.lastRequest().target, "/api/quotations/" + encoded);
        await(ApiService::markQuotationAsConverted(id));
        QCOMPARE(m_server.lastRequest().target, "/api/quotations/" + encoded + "/convert");
        PublishingBook book = Records::book();
        book.id = id;
        await(ApiService::updateBook(book));
        QCOMPARE(m_server.lastRequest().target, "/api/books/" + encoded);
        // This reader needs a list, and the fallback's "{}" would be refused as the wrong shape,
        // so the route gets a script of its own.
        m_server.script("GET", "/api/employees", 200, "[]");
        await(ApiService::getEmployees(id));
        // The id is a query value here, not a path segment, and is encoded by the same rules.
        QCOMPARE(m_server.lastRequest().target, "/api/employees?division=" + encoded);
    }

    // Qt resolves "." and ".." segments even when percent-encoded, so such ids never leave.
    void dotIdsAreRefused()
    {
        // The refusal uses each operation's usual failure text, so callers need no special case
        // for such ids.
        for (const QString id : {".", ".."}) {
            QCOMPARE(apiFailure([id] { return ApiService::deleteBook(id); }), QString("Failed to delete book"));
            QCOMPARE(apiFailure([id] {
                         return ApiService::updateQuotation(JsonWrite::Object{{"id", id}}, {});
                     }),
                     QString("Failed to update quotation"));
            // The employee's id is fine and only the second one is a dot segment, which shows that
            // every id in a path is checked and not just the first.
            QCOMPARE(apiFailure([id] { return ApiService::deleteEmployeeTransaction("e-1", id); }),
                     QString("Failed to delete employee transaction"));
            QCOMPARE(apiFailure([id] { return discard(ApiService::getEmployeeAttendance(id)); }),
                     QString("Failed to load attendance"));
        }
        // Proves that the failures above were raised in the client. A request answered with an
        // error could have given the same texts.
        QCOMPARE(m_server.requests().size(), 0);
    }

    void unsafeBackupNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        // Backup names are stricter than ids: a slash in an id is encoded and sent, a slash in a
        // name is refused outright.
        QTest::newRow("slash") << "../../etc/passwd";
        QTest::newRow("backslash") << "..\\db.sqlite";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        // No dot segment is needed for a refusal; a slash anywhere in the name is enough.
        QTest::newRow("inner slash") << "db/x.sql";
    }
    void unsafeBackupNamesAreRefused()
    {
        QFETCH(QString, name);
        const QString deleteFailed = QStringLiteral("فشل الحذف");
        // The bad name is tried once as the second argument and once as the first, each time
        // beside a good one, so both checks are seen on their own.
        QCOMPARE(apiFailure([name] { return ApiService::deleteBackup("db", name); }), deleteFailed);
        QCOMPARE(apiFailure([name] { return ApiService::deleteBackup(name, "db_1.sql"); }), deleteFailed);
        QCOMPARE(apiFailure([name] { return ApiService::deleteFullBackup(name); }), deleteFailed);
        const QString downloadFailed = QStringLiteral("فشل التحميل");
        // The address builders return a text and not a task, so they throw at once and apiFailure,
        // which awaits, cannot be used for them.
        try {
            ApiService::getDownloadBackupUrl(name);
            QFAIL("database backup address built");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), downloadFailed);
        }
        try {
            ApiService::getFullBackupDownloadUrl(name);
            QFAIL("full backup address built");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), downloadFailed);
        }
        QCOMPARE(m_server.requests().size(), 0);
    }

    void backupAddressesNeedNoRequest()
    {
        // Builds the address from the connected server's base and the name, without asking the
        // server.
        QCOMPARE(ApiService::getDownloadBackupUrl("db_2025-01-01.sql"),
                 m_server.apiBase() + "/backup/download-db/db_2025-01-01.sql");
        QCOMPARE(ApiService::getFullBackupDownloadUrl(QStringLiteral("full 2025")),
                 m_server.apiBase() + "/backup/full-download/full%202025");
        QCOMPARE(m_server.requests().size(), 0);

        // The same name is encoded in a real request as in the built address: the blank becomes
        // %20, while the script is given with the plain blank.
        m_server.script("DELETE", "/api/backup/full/full 2025", 200, "{}");
        await(ApiService::deleteFullBackup("full 2025"));
        QCOMPARE(m_server.lastRequest().target, QString("/api/backup/full/full%202025"));
    }
};

// The class uses Q_OBJECT inside a .cpp, so the code moc generates for it has to be included here,
// after the class definition.
PUBLISHING_TEST(ApiServiceExceptionsTest)
#include "api_service_exceptions_test.moc"
