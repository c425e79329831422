// The amounts of the six document kinds against their lines: a header that contradicts its
// lines posts nothing; what the client's editors send passes and is posted as worked out.
// Documents keep only the keys of their record.
#include "document_totals.h"
#include "http_support.h"
#include "server_fixture.h"

#include <string>
#include <vector>

using namespace testing_server;
using pubserver::Json;

namespace {
// What differs between the document kinds on the wire: the path and the JSON key names. A test
// body written once against these fields runs for every entry of kTotalsKinds.
struct TotalsKind
{
    const char *name;
    const char *path;
    const char *bodyKey;
    const char *numberKey;
    // Key in each line that holds the id of the document it belongs to.
    const char *lineParent;
    // Also picks the party: totalsDocument sends "c-1" under clientId and "s-1" under any other
    // key.
    const char *partyKey;
    // Adds the buyer's name and phone to the header; the clientId is still sent.
    bool walkIn;
};

// Tests below also pick entries by position (0 the sales invoice, 1 the walk-in sale, 2 the
// quotation, 3 the sales return, 4 and 5 the purchases), so a new kind belongs at the end. The
// first two share one path, and a list read from it holds the documents of both.
const TotalsKind kTotalsKinds[] = {
    {"sales invoice", "/sales-invoices", "invoice", "invoiceNumber", "invoiceId", "clientId", false},
    {"walk-in sale", "/sales-invoices", "invoice", "invoiceNumber", "invoiceId", "clientId", true},
    {"quotation", "/quotations", "quotation", "quotationNumber", "quotationId", "clientId", false},
    {"sales return", "/sales-returns", "return", "returnNumber", "returnId", "clientId", false},
    {"purchase invoice", "/purchase-invoices", "invoice", "invoiceNumber", "invoiceId", "supplierId", false},
    {"purchase return", "/purchase-returns", "return", "returnNumber", "returnId", "supplierId", false},
};

// One book at 100 as the client's editor writes it, the net left to the caller.
Json totalsDocument(const TotalsKind &kind, const std::string &id, double total, double net)
{
    // The number goes out as 0 and the server gives its own: the first invoice comes back as
    // number 1. With no currency named and both factors 1, the currency net of 0 is no
    // contradiction, so callers change only the figures they are about.
    Json h{{"id", id},
           {kind.numberKey, 0},
           {"date", "2024-05-01 10:00"},
           {kind.partyKey, std::string(kind.partyKey) == "clientId" ? "c-1" : "s-1"},
           {"total", total},
           {"cashDiscount", 0.0},
           {"percentageDiscount", 0.0},
           {"netTotal", net},
           {"currencyName", nullptr},
           {"multiplyBy", 1.0},
           {"divideBy", 1.0},
           {"currencyNetTotal", 0.0}};
    // A quotation moves no money, so its header has no payment keys. The other kinds are sent as
    // not paid in cash.
    if (std::string(kind.bodyKey) != "quotation") {
        h["isCash"] = 0;
        h["paymentSource"] = "bank";
    }
    if (kind.walkIn) {
        h["buyerName"] = "أحمد";
        h["buyerPhone"] = "01001234567";
    }
    // The line id is the document's id with "-l1" added; a return names the line it gives back by
    // that id, as "si-1-l1" below.
    Json line = saleLine(id + "-l1", "b-1", 1);
    line[kind.lineParent] = id;
    return Json{{kind.bodyKey, h}, {"items", Json::array({line})}};
}

// Looks at the first byte only: UTF-8 text in the main Arabic block starts with a byte from 0xD8
// up, while an ASCII message or a JSON body starts below 0x80. The cast makes the byte compare as
// 0 to 255 where char is signed.
bool totalsArabic(const std::string &text)
{
    return !text.empty() && static_cast<unsigned char>(text[0]) >= 0xD8u;
}
} // namespace

// Every test starts with the one book at 100, the client and the supplier that totalsDocument
// refers to. A refusal is thus about the figures, not about a party or a book that does not exist.
class DocumentTotalsTest : public ServerTest
{
protected:
    // The base set-up comes first, since the posts need its running server.
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 100)).status, 201);
        ASSERT_EQ(post("/clients", client("c-1", "مكتبة")).status, 201);
        ASSERT_EQ(post("/clients", client("s-1", "مطبعة", true)).status, 201);
    }

    // Checks the answer only: status 400 and a body that is itself the Arabic text. That nothing
    // was stored or posted is left to the caller, who can check it once after several refusals.
    void expectRefused(const TotalsKind &kind, const Json &body, const char *what)
    {
        SCOPED_TRACE(what);
        const Reply refused = post(kind.path, body);
        EXPECT_EQ(refused.status, 400) << refused.body;
        EXPECT_TRUE(totalsArabic(refused.body)) << refused.body;
    }

    // The journal's entries and the parties' movements: nothing was posted.
    void expectNothingPosted()
    {
        // Asks for empty lists, so it fits only a test in which no document has been accepted yet.
        // After an accepted one, compare the number of movements before and after instead.
        EXPECT_EQ(get("/client-transactions").json(), Json::array());
        EXPECT_EQ(get("/journal-entries").json(), Json::array());
        expectBalancedTrialBalance();
    }
};

// Each body breaks one figure of a document that would otherwise pass. The id "d-1" is used again
// throughout, which works because no refused document is stored.
TEST_F(DocumentTotalsTest, HeadersThatContradictTheirLinesAreRefusedForEveryKind)
{
    for (const TotalsKind &kind : kTotalsKinds) {
        SCOPED_TRACE(kind.name);
        // One book at 100 with a net total of -10^12 would credit the party a trillion.
        expectRefused(kind, totalsDocument(kind, "d-1", 100.0, -1e12), "a trillion against one book");
        expectRefused(kind, totalsDocument(kind, "d-1", 100.0, 90.0), "a net below the lines");
        expectRefused(kind, totalsDocument(kind, "d-1", 5000.0, 5000.0), "a total and net above the lines");
        // The header stays right at 100; only the line contradicts itself, 1 x 100 against
        // 1000000.
        Json line = totalsDocument(kind, "d-1", 100.0, 100.0);
        line["items"][0]["total"] = 1e6;
        expectRefused(kind, line, "a line total above quantity times price");
        // A total and net of 0 agree with the sum of no lines, so the empty list itself is what
        // must be refused.
        Json empty = totalsDocument(kind, "d-1", 0.0, 0.0);
        empty["items"] = Json::array();
        expectRefused(kind, empty, "no lines");
        // The other factor stays 1, so each round tests one zero: a multiplier that wipes the
        // amount out, then a division by zero.
        for (const char *factor : {"multiplyBy", "divideBy"}) {
            Json zero = totalsDocument(kind, "d-1", 100.0, 100.0);
            zero[kind.bodyKey]["currencyName"] = "دولار";
            zero[kind.bodyKey][factor] = 0.0;
            zero[kind.bodyKey]["currencyNetTotal"] = 100.0;
            expectRefused(kind, zero, factor);
        }
        // 100 x 1 / 50 is 2 dollars, against the 10^9 sent.
        Json currency = totalsDocument(kind, "d-1", 100.0, 100.0);
        currency[kind.bodyKey]["currencyName"] = "دولار";
        currency[kind.bodyKey]["divideBy"] = 50.0;
        currency[kind.bodyKey]["currencyNetTotal"] = 1e9;
        expectRefused(kind, currency, "a currency net the factors do not give");
        // The arithmetic agrees here: 100 less -10^9 is the net sent. Only the rule against a
        // negative discount can refuse it.
        Json discount = totalsDocument(kind, "d-1", 100.0, 1e9 + 100.0);
        discount[kind.bodyKey]["cashDiscount"] = -1e9;
        expectRefused(kind, discount, "a negative cash discount");
        EXPECT_EQ(get(kind.path).json(), Json::array());
    }
    expectNothingPosted();
}

// A cash discount above the lines would save the document at a net of 0: the copies leave (or
// enter) the stock and nobody owes anything. Refused on every kind, nothing stored; a discount
// of the whole total, or one that rounds to it, still passes.
TEST_F(DocumentTotalsTest, ACashDiscountAboveTheTotalIsRefusedForEveryKind)
{
    struct Case
    {
        const char *what;
        double cash;
        bool passes;
    };
    // Amounts are rounded to whole pounds before they are compared: 100.5 becomes 101 and is above
    // the total of 100, while 100.4 becomes 100 and leaves a net of 0.
    const Case cases[] = {
        {"a piastre above rounding up", 100.5, false},
        {"one pound above", 101.0, false},
        {"a million above", 1e6, false},
        {"the whole total", 100.0, true},
        {"a fraction rounding to the total", 100.4, true},
    };
    // Asks the server afresh at each call; the set-up's book is the only one, so it is at index 0.
    const auto stockOfTheBook = [this] { return get("/books").json().at(0).at("quantity"); };
    // Goes up only when a document is stored, so refused cases use the same id again: "d-0" is
    // refused three times and then accepted for the whole total. It runs on across the kinds,
    // which keeps the ids unique.
    int saved = 0;
    for (const TotalsKind &kind : kTotalsKinds) {
        // Counted per kind because the walk-in sale shares the sales invoices' path: it starts at
        // 2 documents and ends at 4.
        const std::size_t storedBefore = get(kind.path).json().size();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            const Json stockBefore = stockOfTheBook();
            const std::size_t movementsBefore = get("/client-transactions").json().size();
            Json body = totalsDocument(kind, "d-" + std::to_string(saved), 100.0, 0.0);
            body[kind.bodyKey]["cashDiscount"] = c.cash;
            const Reply reply = post(kind.path, body);
            if (c.passes) {
                ASSERT_EQ(reply.status, 201) << reply.body;
                EXPECT_EQ(reply.json()["netTotal"], 0.0);
                ++saved;
                continue;
            }
            EXPECT_EQ(reply.status, 400) << reply.body;
            // The whole body is compared, so this refusal comes from the discount rule and not
            // from another check that also answers 400.
            EXPECT_EQ(reply.body, "الخصم النقدي لا يمكن أن يكون أكبر من إجمالي المستند.");
            EXPECT_EQ(stockOfTheBook(), stockBefore) << "the stock moved";
            EXPECT_EQ(get("/client-transactions").json().size(), movementsBefore);
        }
        // The 2 is the number of passing rows in the table above; it changes with them.
        EXPECT_EQ(get(kind.path).json().size(), storedBefore + 2) << "only the discounts within the total";
    }
    expectBalancedTrialBalance();
}

// What the editors send passes, a piastre off included, and the ledger and the party's
// account follow the figures as worked out.
TEST_F(DocumentTotalsTest, TheClientsDocumentsPassAndPostTheCheckedFigures)
{
    // Lines 1000, cash 100, 10 %: A 900, N 810; at 1/50 the currency net is 16 (16.2).
    Json sale = totalsDocument(kTotalsKinds[0], "si-1", 1000.0, 810.004);
    sale["items"][0]["quantity"] = 10;
    sale["items"][0]["total"] = 1000.0;
    sale["invoice"]["cashDiscount"] = 100.0;
    sale["invoice"]["percentageDiscount"] = 10.0;
    sale["invoice"]["currencyName"] = "دولار";
    sale["invoice"]["divideBy"] = 50.0;
    sale["invoice"]["currencyNetTotal"] = 16.0;
    // 100 / 50 is 2 a copy, and 10 copies make 20. Line figures are before the discounts, which is
    // why the header's currency net is 16 and not 20.
    sale["items"][0]["currencyPrice"] = 2.0;
    sale["items"][0]["currencyTotal"] = 20.0;
    const Reply saved = post("/sales-invoices", sale);
    ASSERT_EQ(saved.status, 201) << saved.body;
    // The answer carries the figure worked out, not the 810.004 that was sent.
    EXPECT_EQ(saved.json()["netTotal"], 810.0);
    const Json movements = get("/client-transactions").json();
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0]["amount"], 16.0) << "in the document's currency";

    // Its return of 3 copies at the invoice's currency price 2 (6), with 50 of cash
    // discount: 50 / 50 = 1 comes off in the currency, so 5; in pounds 300 - 50 = 250.
    Json back = totalsDocument(kTotalsKinds[3], "sr-1", 300.0, 250.0);
    back["return"]["originalInvoiceId"] = "si-1";
    back["return"]["cashDiscount"] = 50.0;
    back["return"]["currencyName"] = "دولار";
    back["return"]["multiplyBy"] = 1.0;
    back["return"]["divideBy"] = 50.0;
    back["return"]["currencyNetTotal"] = 5.0;
    back["items"][0]["quantity"] = 3;
    back["items"][0]["total"] = 300.0;
    back["items"][0]["currencyPrice"] = 2.0;
    back["items"][0]["currencyTotal"] = 6.0;
    // Ties the returned copies to the invoice's own line, whose currency price of 2 the return has
    // to keep.
    back["items"][0]["originalItemId"] = "si-1-l1";
    const Reply returned = post("/sales-returns", back);
    ASSERT_EQ(returned.status, 201) << returned.body;
    // The return's movement is listed after the invoice's, hence index 1.
    EXPECT_EQ(get("/client-transactions").json()[1]["amount"], 5.0);

    // A quotation keeps the product of a typed price; its discounts as typed are rounded.
    Json quotation = totalsDocument(kTotalsKinds[2], "q-1", 38.0, 28.0);
    // 3 x 12.5 is 37.5, which the line keeps, while the header's total is rounded to 38. The
    // discount of 10.4 counts as 10, so the net is 28.
    quotation["items"][0]["quantity"] = 3;
    quotation["items"][0]["price"] = 12.5;
    quotation["items"][0]["total"] = 37.5;
    quotation["quotation"]["cashDiscount"] = 10.4;
    EXPECT_EQ(post("/quotations", quotation).status, 201);

    // The kinds not covered above, in pounds and with one plain line. The ids come from the kind
    // names, so they differ even where two kinds might meet.
    for (const TotalsKind &kind : {kTotalsKinds[1], kTotalsKinds[4], kTotalsKinds[5]}) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(post(kind.path, totalsDocument(kind, std::string("d-") + kind.name, 100.0, 100.0)).status, 201);
    }
    expectBalancedTrialBalance();
}

// Unknown keys do not cause a refusal: the document is saved and they are left out of what is
// stored.
TEST_F(DocumentTotalsTest, DocumentsKeepOnlyTheKeysOfTheirRecord)
{
    Json sale = totalsDocument(kTotalsKinds[1], "si-1", 100.0, 100.0);
    sale["invoice"]["note"] = "ليس من السجل";
    // A key that another kind of document uses is dropped here just like an invented one; the
    // line's parcelNumber below is the same case.
    sale["invoice"]["quotationNumber"] = 4;
    sale["items"][0]["extra"] = Json{{"a", 1}};
    sale["items"][0]["parcelNumber"] = "3";
    const Reply saved = post("/sales-invoices", sale);
    ASSERT_EQ(saved.status, 201) << saved.body;
    const Json stored = get("/sales-invoices").json()[0];
    // Built from the body sent and compared whole, so a client key lost on the way fails the test
    // as surely as an extra one kept.
    Json expected = sale["invoice"];
    expected.erase("note");
    expected.erase("quotationNumber");
    // Sent as 0, numbered by the server.
    expected["invoiceNumber"] = 1;
    Json line = sale["items"][0];
    line.erase("extra");
    line.erase("parcelNumber");
    expected["items"] = Json::array({line});
    EXPECT_EQ(stored, expected) << "every key the client writes stays, the others go";

    // The reverse case: money keys do not belong to a packing list, so netTotal and the line's
    // price must go, while parcelNumber, dropped from the sale above, must stay.
    Json packing{{"packing",
                  {{"id", "p-1"},
                   {"packingNumber", 1},
                   {"date", "2024-05-01"},
                   {"invoiceType", "sales"},
                   {"invoiceId", "si-1"},
                   {"invoiceNumber", 1},
                   {"clientName", "مكتبة"},
                   {"config", "{}"},
                   {"netTotal", 5.0}}},
                 {"items",
                  {{{"id", "pl-1"},
                    {"packingListId", "p-1"},
                    {"bookId", "b-1"},
                    {"bookName", "كتاب"},
                    {"authorName", nullptr},
                    {"quantity", 1},
                    {"parcelNumber", "1"},
                    {"price", 9.0}}}}};
    ASSERT_EQ(post("/packing-lists", packing).status, 201);
    const Json list = get("/packing-lists").json()[0];
    EXPECT_FALSE(list.contains("netTotal"));
    EXPECT_FALSE(list["items"][0].contains("price"));
    EXPECT_EQ(list["items"][0]["parcelNumber"], "1");
}

// Which net money moves by: the one rule the party movements, the treasury's record and the
// posting's cash leg share.
TEST(CountedNetTest, TheCurrencyNetCountsOnlyWhenTheDocumentNamesACurrencyAndCarriesIt)
{
    struct Case
    {
        const char *what;
        Json document;
        const char *key;
        // Empty when the net in pounds counts; a currency is reported only together with
        // "currencyNetTotal".
        std::optional<std::string> currency;
    };
    // What decides is that both keys are present with the right type, not their size: a currency
    // net of 0 still counts, while "10" as text does not. Keys match by exact case, and a value
    // that is not an object falls back to "netTotal" instead of throwing.
    const Case cases[] = {
        {"a currency and its net", Json{{"netTotal", 300}, {"currencyName", "USD"}, {"currencyNetTotal", 10}},
         "currencyNetTotal", "USD"},
        {"a currency net of 0", Json{{"netTotal", 300}, {"currencyName", "USD"}, {"currencyNetTotal", 0.0}},
         "currencyNetTotal", "USD"},
        {"no currency", Json{{"netTotal", 300}, {"currencyNetTotal", 10}}, "netTotal", std::nullopt},
        {"a currency of no name", Json{{"netTotal", 300}, {"currencyName", ""}, {"currencyNetTotal", 10}}, "netTotal",
         std::nullopt},
        {"a currency named by no text", Json{{"netTotal", 300}, {"currencyName", 5}, {"currencyNetTotal", 10}},
         "netTotal", std::nullopt},
        {"a currency without its net", Json{{"netTotal", 300}, {"currencyName", "USD"}}, "netTotal", std::nullopt},
        {"a currency net that is no number",
         Json{{"netTotal", 300}, {"currencyName", "USD"}, {"currencyNetTotal", "10"}}, "netTotal", std::nullopt},
        {"only the lower-case spellings", Json{{"netTotal", 300}, {"currencyname", "USD"}, {"currencynettotal", 10}},
         "netTotal", std::nullopt},
        {"not an object", Json::array(), "netTotal", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const pubserver::document_totals::CountedNet net = pubserver::document_totals::countedNet(c.document);
        // The key is a C string, so it is compared by its characters; EXPECT_EQ would compare
        // addresses.
        EXPECT_STREQ(net.key, c.key);
        EXPECT_EQ(net.currency, c.currency);
    }
}

// Figures the books cannot hold, sent or worked out, are refused before anything is stored or
// posted: currency factors that blow an amount up or away, sums of lines past the amount
// bound, negative prices and costs, and a currency return whose prices are not its invoice's.
TEST_F(DocumentTotalsTest, FiguresTheBooksCannotHoldAreRefused)
{
    const TotalsKind &sale = kTotalsKinds[0];
    // A document of 100 pounds whose currency net is left out, so that the server has to work it
    // out from the two factors.
    const auto inDollars = [&](double multiplyBy, double divideBy) {
        Json body = totalsDocument(sale, "d-1", 100.0, 100.0);
        body["invoice"]["currencyName"] = "USD";
        body["invoice"]["multiplyBy"] = multiplyBy;
        body["invoice"]["divideBy"] = divideBy;
        body["invoice"].erase("currencyNetTotal");
        return body;
    };
    expectRefused(sale, inDollars(1.0, 1e-300), "a divisor of 10^-300 (a net of 10^302)");
    expectRefused(sale, inDollars(1e-300, 1.0), "a multiplier of 10^-300 (a net of 0)");
    // This and the next give a net of 10^9, well within the amount bound of 10^12. The limit on
    // the factors themselves is what refuses them.
    expectRefused(sale, inDollars(1e7, 1.0), "a multiplier above 10^6");
    expectRefused(sale, inDollars(1.0, 1e-7), "a divisor below 10^-6");

    // Each line is at the bound and would pass alone; their sum of 5 x 10^12 does not. Without a
    // total and net in the header there is nothing for the lines to contradict.
    Json five = totalsDocument(sale, "d-1", 0.0, 0.0);
    five["invoice"].erase("total");
    five["invoice"].erase("netTotal");
    five["items"] = Json::array();
    for (int i = 0; i < 5; ++i)
        five["items"].push_back(saleLine("d-1-l" + std::to_string(i), "b-1", 1, 1e12));
    expectRefused(sale, five, "five lines of 10^12, the totals left to the server");

    Json negative = totalsDocument(sale, "d-1", -100.0, 0.0);
    negative["items"][0]["price"] = -100.0;
    negative["items"][0]["total"] = -100.0;
    negative["invoice"]["cashDiscount"] = 1e12;
    expectRefused(sale, negative, "a price of -100");
    Json cost = totalsDocument(sale, "d-1", 100.0, 100.0);
    cost["items"][0]["cost"] = -5.0;
    expectRefused(sale, cost, "a cost of -5");
    // These checks need empty lists, so they stand before the dollar invoice that is accepted
    // below.
    EXPECT_EQ(get("/sales-invoices").json(), Json::array());
    expectNothingPosted();

    // A dollar invoice: 10 copies at 100, at 1/50 a currency price of 2.
    Json invoice = inDollars(1.0, 50.0);
    invoice["invoice"]["id"] = "si-1";
    invoice["items"][0]["quantity"] = 10;
    invoice["items"][0]["total"] = 1000.0;
    invoice["invoice"]["total"] = 1000.0;
    invoice["invoice"]["netTotal"] = 1000.0;
    invoice["items"][0]["currencyPrice"] = 2.0;
    invoice["items"][0]["currencyTotal"] = 20.0;
    ASSERT_EQ(post("/sales-invoices", invoice).status, 201);
    const std::size_t movementsBefore = get("/client-transactions").json().size();

    const TotalsKind &back = kTotalsKinds[3];
    // A return of one copy with its currency figures taken out of header and line, leaving the
    // server to find them from the invoice it names.
    const auto returnOf = [&](const std::string &id) {
        Json body = totalsDocument(back, id, 100.0, 100.0);
        body["return"]["originalInvoiceId"] = "si-1";
        body["return"]["currencyName"] = "USD";
        body["return"]["divideBy"] = 50.0;
        body["return"].erase("currencyNetTotal");
        body["items"][0].erase("currencyPrice");
        body["items"][0].erase("currencyTotal");
        return body;
    };
    // Apart from its id, this differs from the accepted "sr-2" below only in the 0 it sends, where
    // the invoice's price gives 2.
    Json none = returnOf("sr-1");
    none["return"]["currencyNetTotal"] = 0.0;
    expectRefused(back, none, "a return line without its invoice line's currency price, netting 0 dollars");
    // Consistent in itself, as 100 x 10000 / 50 is 20000, so only the comparison with the
    // invoice's price of 2 can refuse it.
    Json ownPrice = returnOf("sr-1");
    ownPrice["return"]["multiplyBy"] = 10000.0;
    ownPrice["items"][0]["currencyPrice"] = 20000.0;
    ownPrice["items"][0]["currencyTotal"] = 20000.0;
    expectRefused(back, ownPrice, "a currency price of the return's own, not the invoice's");
    // The price of 2 is right for the factors, but there is no invoice to check it against. In
    // pounds a return may go without one, as the discount test above shows.
    Json orphan = returnOf("sr-1");
    orphan["return"].erase("originalInvoiceId");
    orphan["items"][0]["currencyPrice"] = 2.0;
    orphan["items"][0]["currencyTotal"] = 2.0;
    expectRefused(back, orphan, "a dollar return that names no invoice");
    EXPECT_EQ(get("/client-transactions").json().size(), movementsBefore);

    // The invoice line's price is taken: one copy back is 2 dollars.
    const Reply taken = post(back.path, returnOf("sr-2"));
    ASSERT_EQ(taken.status, 201) << taken.body;
    // The answer shows the figures the server filled in: 1 copy at the invoice line's 2 dollars.
    EXPECT_EQ(taken.json()["currencyNetTotal"], 2.0);
    EXPECT_EQ(taken.json()["items"][0]["currencyPrice"], 2.0);
    EXPECT_EQ(taken.json()["items"][0]["currencyTotal"], 2.0);
    EXPECT_EQ(get("/client-transactions").json().back()["amount"], 2.0);
    expectBalancedTrialBalance();
}

// A line's cost of goods is bounded as the other figures are: each cost sent within the amount
// bound, quantity times cost within it as a line's total is, and the document's cost of goods
// as its total; refused with a text naming the figure, for every kind whose lines carry a cost.
TEST_F(DocumentTotalsTest, LineCostsAreBoundedAsTheOtherFigures)
{
    struct Case
    {
        const char *what;
        const char *key;
        double cost;
        int quantity;
        int lines;
        // A part of the expected text, looked for inside the body; null means the document must be
        // stored.
        const char *refusal; // none: stored
    };
    // Three levels, each with its own text. One copy may cost 10^12 but not 10^13; a line may
    // reach 10^6 x 10^6 = 10^12 but not 10^13; and two lines of 6 x 10^11, each fine alone, make
    // 1.2 x 10^12 for the document.
    const Case cases[] = {
        {"10^13 a copy", "cost", 1e13, 1, 1, "التكلفة غير صالح"},
        {"10^12 a copy, the most one copy may cost", "cost", 1e12, 1, 1, nullptr},
        {"10^6 a copy for 10^6 copies", "cost", 1e6, 1000000, 1, nullptr},
        {"10^7 a copy for 10^6 copies", "cost", 1e7, 1000000, 1, "التكلفة للبند \"كتاب\" يتجاوز الحد المسموح"},
        {"10^7 a copy for 10^6 copies, as cost_", "cost_", 1e7, 1000000, 1,
         "التكلفة للبند \"كتاب\" يتجاوز الحد المسموح"},
        {"two lines of 6 x 10^11", "cost", 6e11, 1, 2, "تكلفة البضاعة يتجاوز الحد المسموح"},
    };
    // Goes up for every case, stored or not, so no id is used twice.
    int made = 0;
    for (const TotalsKind *kind : {&kTotalsKinds[0], &kTotalsKinds[2], &kTotalsKinds[3]})
        for (const Case &c : cases) {
            // "cost_" is read on sales invoice and return lines only.
            if (std::string(c.key) == "cost_" && std::string(kind->name) == "quotation") continue;
            SCOPED_TRACE(std::string(kind->name) + ": " + c.what);
            const std::string id = "d-" + std::to_string(++made);
            // The selling figures stay valid in every case, at most 100 x 10^6 = 10^8, so that
            // only the cost can be the reason for a refusal.
            Json body = totalsDocument(*kind, id, 100.0 * c.lines * c.quantity, 100.0 * c.lines * c.quantity);
            Json line = body["items"][0];
            body["items"] = Json::array();
            for (int i = 0; i < c.lines; ++i) {
                // Lines copied from one template need ids of their own.
                line["id"] = id + "-l" + std::to_string(i);
                line["quantity"] = c.quantity;
                line["total"] = 100.0 * c.quantity;
                // Clears any cost the template brought along, so that the line carries it only
                // under the key being tested.
                line.erase("cost");
                line[c.key] = c.cost;
                body["items"].push_back(line);
            }
            const Reply reply = post(kind->path, body);
            if (!c.refusal) {
                EXPECT_EQ(reply.status, 201) << reply.body;
                continue;
            }
            EXPECT_EQ(reply.status, 400) << reply.body;
            EXPECT_NE(reply.body.find(c.refusal), std::string::npos) << reply.body;
        }
    // The sales that passed posted their goods at the most the books hold.
    expectBalancedTrialBalance();
}

// The figures of the check itself, where the bound meets the worked-out values.
TEST(DocumentTotalsCheckTest, WorkedOutFiguresStayWithinTheAmountBound)
{
    using pubserver::HttpError;
    namespace totals = pubserver::document_totals;
    struct Case
    {
        const char *what;
        double price;
        int lines;
        double multiplyBy;
        bool passes;
    };
    // 2 x 10^12 is over the bound in pounds already. The last two are small in pounds and meet the
    // bound only after conversion: 10^6 x 10^6 is exactly 10^12 and passes, 10^7 x 10^6 is 10^13
    // and does not. The bound itself is allowed.
    const Case cases[] = {
        {"one line of 10^12", 1e12, 1, 1.0, true},
        {"two lines of 10^12", 1e12, 2, 1.0, false},
        {"10^6 in a currency of 10^6 per pound", 1e6, 1, 1e6, true},
        {"10^7 in a currency of 10^6 per pound", 1e7, 1, 1e6, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No total, net or currency net is given, so check has to work them all out from the lines
        // and the factors.
        Json header{{"currencyName", "USD"}, {"multiplyBy", c.multiplyBy}, {"divideBy", 1.0}};
        Json items = Json::array();
        for (int i = 0; i < c.lines; ++i)
            items.push_back(Json{{"quantity", 1}, {"price", c.price}, {"total", c.price}});
        if (c.passes) {
            const totals::Figures f = totals::check(header, items, totals::Rule::Invoice);
            // With no discounts this is simply price x lines x multiplier, the divisor being 1.
            EXPECT_EQ(f.currencyNetTotal, c.price * c.lines * c.multiplyBy);
        } else {
            // Called directly, without a server, so a refusal arrives as the exception and not as
            // a 400 reply.
            EXPECT_THROW(totals::check(header, items, totals::Rule::Invoice), HttpError);
        }
    }
}
