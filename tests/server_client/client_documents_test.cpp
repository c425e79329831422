// What the client's own editors make of what is typed is taken by the server, which checks
// a document's figures against its lines: a sale, a walk-in sale, a quotation and the
// invoice it becomes, a purchase of a new title, and a return of each, with discounts and
// currency factors. The server keeps the figures the client worked out.
#include "domain/document_editor_state.h"
#include "domain/purchase_documents.h"
#include "domain/purchase_return_draft.h"
#include "domain/sales_documents.h"
#include "domain/sales_return_draft.h"
#include "models/publishing_quotation_model.h"
#include "platform/preferences.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>
#include <QUuid>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
// A random UUID as text without braces. It is used both as a value and, uncalled, as the id source
// that the editor state, the return drafts and the quotation builders are given.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Returns a copy, not a reference, because callers pass the temporary list an awaited request has
// just produced. With no match the result is a default-constructed Document, not an error.
template <typename Document>
Document byId(const QList<Document> &documents, const QString &id)
{
    for (const Document &d : documents)
        if (d.id == id) return d;
    return {};
}
} // namespace

// Each data row runs the whole chain of documents against a server of its own, since Qt Test calls
// init() and cleanup() around every row. The helpers read the current row with QFETCH themselves,
// so they work only while such a row is running.
class ClientDocumentsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalServer> server;
    // Declared after the server, so that implicit destruction also takes the client side down
    // before the server it talks to.
    std::unique_ptr<ClientSandbox> sandbox;

    // The sales editor's state as typed: one line, the discounts and the currency box.
    void typeInto(DocumentEditorState &state, const PublishingBook &book)
    {
        // QFETCH finds a column by the variable's name, and the type must be the one given to
        // addColumn; renaming or retyping either side alone breaks the fetch.
        QFETCH(QString, price);
        QFETCH(int, quantity);
        QFETCH(QString, cash);
        QFETCH(QString, percent);
        QFETCH(QString, currency);
        QFETCH(QString, multiply);
        QFETCH(QString, divide);
        // The editor takes typed text, so the number of copies is turned into a string first.
        // prepareEntry only works out the line; it joins the document when commit is called.
        const LineEntry entry = state.prepareEntry(book, QString::number(quantity), price, newId);
        // Append means the entry becomes a new line. QCOMPARE leaves by a plain return, which is
        // why this helper must be void and why a failure ends only the helper.
        QCOMPARE(entry.outcome, LineEntry::Outcome::Append);
        state.commit(entry);
        state.cashDiscountText = cash;
        state.percentDiscountText = percent;
        // The box follows the currency name: an empty one turns it off, while the factor texts are
        // filled in either way.
        state.currencyOn = !currency.isEmpty();
        state.currencyName = currency;
        state.multiplyText = multiply;
        state.divideText = divide;
        // Asked last, once the line, discounts and factors are all in place. A cash discount equal
        // to the total still passes: 2 copies at 10 make 20, and 20 off leaves a net of 0.
        QCOMPARE(state.firstBrokenAmountRule(), std::nullopt);
    }

    // Returns `returned` copies of the invoice's line as the return editor does, and checks
    // that the server keeps the figures the editor worked out.
    template <typename Draft, typename Invoice>
    void returnFrom(const Invoice &invoice, int number)
    {
        // Less than the quantity sold in each row, for example 3 of 4 or 5 of 13, so these are
        // partial returns and the figures must be worked out for part of the line.
        QFETCH(int, returned);
        Draft draft;
        // The invoice must be chosen before a quantity is set, because index 0 refers to the line
        // taken from it, the single one the row's editor committed.
        draft.chooseInvoice(invoice, newId);
        draft.setQuantity(0, returned);
        QCOMPARE(draft.firstBrokenRule({}), std::nullopt);
        // Dated after the sales and the purchase being returned, which run from the 1st to the 4th
        // of March.
        const auto built = draft.build({.id = newId(), .number = number, .date = QStringLiteral("2025-03-05 10:00")});
        // The branch has to be constexpr: the two drafts build different document types, and the
        // branch not chosen would not compile for the other one's items.
        if constexpr (std::is_same_v<Draft, SalesReturnDraft>) {
            await(ApiService::saveSalesReturn(built, built.items));
            const PublishingSalesReturn stored = byId(await(ApiService::getSalesReturns()), built.id);
            QCOMPARE(stored.netTotal, built.netTotal);
            QCOMPARE(stored.currencyNetTotal, built.currencyNetTotal);
        } else {
            // Only the net is compared for purchases, as the purchase draft in this test is given
            // discounts but no currency.
            await(ApiService::savePurchaseReturn(built, built.items));
            const PublishingPurchaseReturn stored = byId(await(ApiService::getPurchaseReturns()), built.id);
            QCOMPARE(stored.netTotal, built.netTotal);
        }
    }

private slots:
    // The order matters. The server must be up before its origin can be saved, the address must be
    // saved before ApiSession::init() takes it up, and the login needs a session that points at
    // this server.
    void init()
    {
        server = std::make_unique<LocalServer>();
        sandbox = std::make_unique<ClientSandbox>();
        Preferences::instance().setString("server_url", server->origin());
        await(ApiSession::init());
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
    }

    // Runs after a failed row too. The client side goes first, so that it never outlives the
    // server it is connected to.
    void cleanup()
    {
        sandbox.reset();
        server.reset();
    }

    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once for each row added here.
    void editorsDocumentsAreTaken_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("currency"); // empty: the currency box is off
        QTest::addColumn<QString>("multiply");
        QTest::addColumn<QString>("divide");
        QTest::addColumn<int>("returned");
        // name, price, copies, cash discount, percentage, currency, multiplier, divisor, returned
        const auto row = [](const char *name, const char *price, int quantity, const char *cash, const char *percent,
                            const char *currency, const char *multiply, const char *divide, int returned) {
            // Values reach the columns by position, so this order must stay that of the addColumn
            // calls. Most columns are strings, and swapping two of those would go unnoticed by the
            // type check.
            QTest::newRow(name) << QString::fromUtf8(price) << quantity << QString::fromUtf8(cash)
                                << QString::fromUtf8(percent) << QString::fromUtf8(currency)
                                << QString::fromUtf8(multiply) << QString::fromUtf8(divide) << returned;
        };
        // The plain case: 3 × 99.5 = 298.5 with no discount, and an empty currency name that
        // leaves the box off.
        row("pounds, a price of a half", "99.5", 3, "0", "0", "", "1", "1", 1);
        // Cash and percentage discounts together on 4 × 95 = 380, with a rate that only divides.
        row("discounts, dollars at 1/50", "95", 4, "37", "12.5", "دولار", "1", "50", 3);
        row("a multiplied rate", "99.5", 7, "10.4", "7", "يورو", "3", "1", 2);
        // Figures that do not come out even: 13 × 33.3 = 432.9, with both a multiplier and a
        // divisor at work. A client and server that round differently would most likely part here.
        row("both factors, odd figures", "33.3", 13, "17", "33", "ريال", "3.7", "48.3", 5);
        // The whole total off: the net is 0 (a discount above the total is refused).
        row("a discount of the whole total", "10", 2, "20", "0", "دولار", "1", "50", 1);
        // The currency is on but both factor boxes are blank, which the editor must accept as
        // readily as a typed "1".
        row("empty factors", "120", 5, "25", "10", "دينار", "", "", 4);
    }
    // One server carries the whole chain, so later steps depend on earlier ones: the quotation
    // becomes the third sale, and the returns are drawn from invoices already stored. A refusal by
    // the server surfaces as an exception from await.
    void editorsDocumentsAreTaken()
    {
        QFETCH(QString, price);
        QFETCH(int, quantity);
        QFETCH(QString, cash);
        QFETCH(QString, percent);
        PublishingBook book = Records::book(newId(), QStringLiteral("الطريق"));
        // Far more than the three sales of a row take, which is at most 3 × 13 = 39 copies.
        book.quantity = 1000;
        await(ApiService::saveBook(book));
        const PublishingClient client = Records::client(newId(), QStringLiteral("مكتبة النور"));
        const PublishingClient supplier = Records::client(newId(), QStringLiteral("مطبعة الأمل"), true);
        await(ApiService::addClient(client));
        await(ApiService::addClient(supplier));

        // A sale to the client and a walk-in sale.
        QStringList saleIds;
        // The flag also gives the invoice number: 1 for the client's sale and 2 for the walk-in,
        // leaving 3 for the invoice made from the quotation.
        for (const bool walkIn : {false, true}) {
            DocumentEditorState state(DocumentEditorState::Kind::SalesInvoice);
            typeInto(state, book);
            SalesDocuments::SaleHeader header;
            header.document = SalesDocuments::clientHeader(newId(), 1 + int(walkIn), QStringLiteral("2025-03-01 10:00"),
                                                           walkIn ? std::nullopt : std::optional(client));
            // A walk-in has no client record, so the header gets no client and the buyer's name
            // and phone travel in the document itself.
            if (walkIn) {
                header.walkIn = DocumentBuyer{QStringLiteral("زائر"), QStringLiteral("01001234567")};
                header.payment = {true, QStringLiteral("treasury")};
            }
            const PublishingSalesInvoice invoice = SalesDocuments::salesInvoice(state, header);
            await(ApiService::saveSalesInvoice(invoice, invoice.items));
            const PublishingSalesInvoice stored = byId(await(ApiService::getSalesInvoices()), invoice.id);
            QCOMPARE(stored.netTotal, invoice.netTotal);
            QCOMPARE(stored.currencyNetTotal, invoice.currencyNetTotal);
            saleIds << invoice.id;
        }

        // A quotation (prices as typed), then the invoice it becomes.
        DocumentEditorState quoting(DocumentEditorState::Kind::Quotation);
        typeInto(quoting, book);
        const PublishingQuotation quotation =
            SalesDocuments::quotation(quoting,
                                      SalesDocuments::QuotationHeader{
                                          SalesDocuments::clientHeader(newId(), 1, QStringLiteral("2025-03-02"),
                                                                       client)},
                                      newId);
        // Unlike an invoice, a quotation is sent as JSON, with its lines in a separate list; each
        // line is therefore given the id of its quotation.
        QList<JsonWrite::Object> quotedLines;
        for (const PublishingQuotationItem &line : quotation.items)
            quotedLines << line.toJson(quotation.id);
        await(ApiService::saveQuotation(quotation.toJson(), quotedLines));
        const PublishingQuotation quoted = byId(await(ApiService::loadQuotations()), quotation.id);
        QCOMPARE(quoted.netTotal, quotation.netTotal);
        QCOMPARE(quoted.currencyNetTotal, quotation.currencyNetTotal);
        // Built from the quotation as the server returned it, not from the local one, so anything
        // lost in storage would carry over into the invoice. The catalogue is fetched afresh,
        // after the first two sales.
        const PublishingSalesInvoice converted =
            SalesDocuments::invoiceFromQuotation(quoted, 3, QDate(2025, 3, 3), true, QStringLiteral("bank"), newId,
                                                 await(ApiService::getBooks()));
        // No figures are compared here: the check is that the server accepts a converted invoice,
        // and the return made from it below compares its own.
        await(ApiService::saveSalesInvoice(converted, converted.items));
        saleIds << converted.id;

        // A return of each sale, from the invoice as the server gives it back.
        const QList<PublishingSalesInvoice> sales = await(ApiService::getSalesInvoices());
        // The client's sale, the walk-in and the converted quotation. They are looked up by id
        // below, so the order of the list does not matter.
        QCOMPARE(sales.size(), 3);
        for (int i = 0; i < saleIds.size(); ++i) {
            returnFrom<SalesReturnDraft>(byId(sales, saleIds.at(i)), i + 1);
            // A failed QCOMPARE inside returnFrom returns from that helper alone; without this
            // check the loop would go on to the next sale.
            if (QTest::currentTestFailed()) return;
        }

        // A purchase of a title not in the catalogue, and its return.
        PurchaseDocuments::InvoiceDraft buying;
        // Two prices are involved: the typed row price is what the supplier is paid per copy,
        // while sellingPrice is what the new title will be sold for.
        const PurchaseDocuments::Entry entry = buying.prepareNewBookEntry({.name = QStringLiteral("رواية جديدة"),
                                                                           .author = QStringLiteral("كاتبة"),
                                                                           .sellingPrice = QStringLiteral("150")},
                                                                          QString::number(quantity), price, newId);
        QCOMPARE(entry.outcome, PurchaseDocuments::Entry::Outcome::Append);
        buying.commit(entry);
        buying.cashDiscountText = cash;
        buying.percentDiscountText = percent;
        QCOMPARE(buying.firstBrokenRule(), std::nullopt);
        const PublishingPurchaseInvoice purchase = buying.build({.id = newId(),
                                                                 .number = 1,
                                                                 .date = QStringLiteral("2025-03-04 09:00"),
                                                                 .partyId = supplier.id,
                                                                 .partyName = supplier.companyName},
                                                                {.paymentSource = QStringLiteral("bank")});
        await(ApiService::savePurchaseInvoice(purchase, purchase.items));
        // The return is drawn from this stored copy rather than from the local purchase, as the
        // title was new and the server may have filled in its book id.
        const PublishingPurchaseInvoice bought = byId(await(ApiService::getPurchaseInvoices()), purchase.id);
        QCOMPARE(bought.netTotal, purchase.netTotal);
        // Numbered from 1 again, since purchase returns are counted apart from sales returns.
        // Being the last step, it needs no check for failure after it.
        returnFrom<PurchaseReturnDraft>(bought, 1);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a source file, not
// in a header.
PUBLISHING_TEST(ClientDocumentsTest)
#include "client_documents_test.moc"
