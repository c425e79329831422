// The six document kinds: numbers, stock, books from purchase lines, party movements,
// the walk-in register and the quotation mark.
#include "database.h"
#include "server_fixture.h"

#include <cmath>
#include <map>
#include <set>
#include <thread>

using namespace testing_server;
using pubserver::Json;

namespace {
// Describes one document kind by its route and by the JSON key names that differ between kinds.
// The tests loop over kKinds and hand an entry to header(), lines() and body(), which turn it into
// a save request. One test body thus runs against six routes, and a key spelled wrongly here fails
// in the tests that use that kind. Stock and party movements are then read back over HTTP and
// compared with what the entry predicts.
struct Kind
{
    const char *path;
    // The header travels under this key beside "items" when saving. The lists return the header's
    // own keys flat, with "items" added to them.
    const char *bodyKey;
    const char *numberKey;
    // Key in a line that holds the id of its document.
    const char *lineParent;
    // Null for packing lists, which have no party, so check it before using it as a key or as
    // text.
    const char *partyKey;
    // Multiplied by the quantities of the lines: with 10 in stock and 4 on a document, -1 gives 6,
    // +1 gives 14 and 0 leaves 10. Deleting the document undoes the change.
    int stockSign; // stock change of a save
};

const Kind kSalesInvoice{"/sales-invoices", "invoice", "invoiceNumber", "invoiceId", "clientId", -1};
const Kind kQuotation{"/quotations", "quotation", "quotationNumber", "quotationId", "clientId", 0};
const Kind kSalesReturn{"/sales-returns", "return", "returnNumber", "returnId", "clientId", +1};
const Kind kPackingList{"/packing-lists", "packing", "packingNumber", "packingListId", nullptr, 0};
const Kind kPurchaseInvoice{"/purchase-invoices", "invoice", "invoiceNumber", "invoiceId", "supplierId", +1};
const Kind kPurchaseReturns{"/purchase-returns", "return", "returnNumber", "returnId", "supplierId", -1};
// Holds copies of the constants above, so an entry has another address than the constant it came
// from. The predicates below therefore compare text, not addresses.
const Kind kKinds[] = {kSalesInvoice, kQuotation, kSalesReturn, kPackingList, kPurchaseInvoice, kPurchaseReturns};

// The path identifies the kind because it is unique, while "invoice" and "return" as body keys are
// each shared by two kinds.
bool isPacking(const Kind &kind)
{
    return std::string_view(kind.path) == kPackingList.path;
}
bool isQuotation(const Kind &kind)
{
    return std::string_view(kind.path) == kQuotation.path;
}
// Both purchase kinds are told by their party key. The null of packing lists is replaced by an
// empty text first, since a string_view may not be built from a null pointer.
bool isPurchase(const Kind &kind)
{
    return std::string_view(kind.partyKey ? kind.partyKey : "") == "supplierId";
}

// A header with the keys of its kind's record.
Json header(const Kind &kind, const std::string &id, Json number, const std::string &party = "")
{
    Json h;
    h["id"] = id;
    // The number is passed as Json, so a test can also send null or 12.5 here.
    h[kind.numberKey] = number;
    h["date"] = "2024-05-01 10:00";
    // Without a party the key is still sent, with null as its value.
    if (kind.partyKey) h[kind.partyKey] = party.empty() ? Json() : Json(party);
    // Packing lists end here: they carry no amounts, currency or payment keys.
    if (isPacking(kind)) return h;
    h["total"] = 300.0;
    h["cashDiscount"] = 0.0;
    h["percentageDiscount"] = 0.0;
    // When no lines are given, body() makes one line worth this net, which is why such documents
    // show up with 300 in the party's movements.
    h["netTotal"] = 300.0;
    h["currencyName"] = nullptr;
    h["multiplyBy"] = nullptr;
    h["divideBy"] = nullptr;
    h["currencyNetTotal"] = nullptr;
    // Quotations have amounts and a currency but no payment keys.
    if (isQuotation(kind)) return h;
    h["isCash"] = 0;
    h["paymentSource"] = nullptr;
    return h;
}

// Builds one line per pair and numbers the ids from 1, so document "si-1" gets "si-1-l1" and
// "si-1-l2". The tests of sales returns refer to invoice lines by these ids. A book may appear in
// several pairs and then stays on separate lines.
Json lines(const Kind &kind, const std::string &docId, std::initializer_list<std::pair<std::string, int>> items)
{
    Json out = Json::array();
    int n = 0;
    for (const auto &[bookId, quantity] : items) {
        Json line = saleLine(docId + "-l" + std::to_string(++n), bookId, quantity);
        line[kind.lineParent] = docId;
        // The keys of the kind's line: purchase lines carry no cost, packing lines no amounts.
        if (isPurchase(kind)) line.erase("cost");
        // The keys are removed rather than set to null, because the saved lines are compared whole
        // with those the server lists.
        if (isPacking(kind))
            for (const char *key : {"price", "total", "currencyPrice", "currencyTotal", "cost"})
                line.erase(key);
        out.push_back(line);
    }
    return out;
}

// The save body, its total and net worked out from the lines. A document of amounts given no
// lines gets one of its net total, of a book not on file (the party's movements and the
// register follow the net); a currency net given comes from the factors.
Json body(const Kind &kind, Json h, Json items)
{
    // Leaves before any line is made up or totals are worked out, so an empty packing list stays
    // empty.
    if (isPacking(kind)) return Json{{kind.bodyKey, h}, {"items", items}};
    if (items.empty()) {
        const double net = h.value("netTotal", 0.0);
        // One piece priced at the net gives a line total equal to the net: a header with 500 gets
        // a line of 1 x 500. The unknown book id keeps the stock of the test's own books out of
        // it.
        Json line = saleLine(h["id"].get<std::string>() + "-amount", "no-such-book", 1, net);
        line[kind.lineParent] = h["id"];
        if (isPurchase(kind)) line.erase("cost");
        items.push_back(line);
    }
    // header() sets both currency keys to null, so their presence alone says nothing and their
    // types are tested. With a net of 300 and a currency net of 10 the factors become 10 and 300,
    // and 300 * 10 / 300 gives the 10 back.
    if (h.contains("currencyName") && h["currencyName"].is_string() && h["currencyNetTotal"].is_number()) {
        h["multiplyBy"] = h["currencyNetTotal"];
        h["divideBy"] = h.value("netTotal", 1.0);
    }
    return withTotals(Json{{kind.bodyKey, h}, {"items", items}});
}
} // namespace

// Adds reading of stock and party movements to the server fixture. Both go through the HTTP
// interface, so the tests see what a client would see.
class DocumentsTest : public ServerTest
{
protected:
    // Searches the whole book list for the id. An id not found records a failure and returns 0, so
    // the test runs on but cannot pass.
    int stockOf(const std::string &bookId)
    {
        for (const Json &b : get("/books").json())
            if (b["id"] == bookId) {
                // Checked before the conversion, because get<int>() would cut a fractional number
                // down to an integer without a word.
                EXPECT_TRUE(b["quantity"].is_number_integer());
                return b["quantity"].get<int>();
            }
        ADD_FAILURE() << "no book " << bookId;
        return 0;
    }
    Json movements() { return get("/client-transactions").json(); }
};

// Takes each kind through its whole life: empty, saved, listed, read by id, refused in several
// ways and deleted. The list must be empty again at the end, which also brings the next number
// back to 1.
TEST_F(DocumentsTest, EveryKindIsSavedListedAndDeletedWithItsLines)
{
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.path);
        EXPECT_EQ(get(std::string(kind.path) + "/next-number").json(), (Json{{"nextNumber", 1}}));
        const Json h = header(kind, "d-1", 1);
        // The book is not on file, so this also shows that a line with an unknown book is saved
        // and listed unchanged.
        const Json items = lines(kind, "d-1", {{"no-such-book", 2}});
        const Json sent = body(kind, h, items);
        const Reply saved = post(kind.path, sent);
        EXPECT_EQ(saved.status, 201) << saved.body;

        const Reply list = get(kind.path);
        ASSERT_EQ(list.status, 200);
        // The expected record is the sent header, after body() has worked out its amounts, with
        // the lines put inside it.
        Json expected = sent[kind.bodyKey];
        expected["items"] = items;
        EXPECT_EQ(list.json(), Json::array({expected}));
        EXPECT_EQ(get(std::string(kind.path) + "/next-number").json(), (Json{{"nextNumber", 2}}));
        // One document read by its id, as the list has it; an id not stored is 404.
        const Reply one = get(std::string(kind.path) + "/d-1");
        EXPECT_EQ(one.status, 200) << one.body;
        EXPECT_EQ(one.json(), expected);
        EXPECT_EQ(get(std::string(kind.path) + "/d-9").status, 404);

        // A document sent without lines: a packing list still comes back with "items"; one
        // of amounts is refused (it would post a net its lines do not give).
        if (isPacking(kind)) {
            EXPECT_EQ(post(kind.path, Json{{kind.bodyKey, header(kind, "d-2", 2)}}).status, 201);
            // The list has d-2 at index 0, ahead of the earlier d-1.
            EXPECT_EQ(get(kind.path).json()[0]["items"], Json::array()) << "newest first";
        } else {
            // The refused save must not occupy the id: the same "d-2" is accepted on the next
            // line, once body() has added a line worth the net of 300.
            EXPECT_EQ(post(kind.path, Json{{kind.bodyKey, header(kind, "d-2", 2)}}).status, 400);
            ASSERT_EQ(post(kind.path, body(kind, header(kind, "d-2", 2), Json::array())).status, 201);
        }

        EXPECT_EQ(post(kind.path, body(kind, h, items)).status, 409) << "the same id twice";
        // Lines without a header are refused, and so is a header without an id below.
        EXPECT_EQ(post(kind.path, Json{{"items", items}}).status, 400);
        EXPECT_EQ(post(kind.path, Json{{kind.bodyKey, Json{{"date", "x"}}}}).status, 400) << "no id";

        EXPECT_EQ(del(std::string(kind.path) + "/d-1").status, 200);
        EXPECT_EQ(del(std::string(kind.path) + "/d-2").status, 200);
        // A second delete of the same id finds nothing and answers 404, not 200.
        EXPECT_EQ(del(std::string(kind.path) + "/d-1").status, 404);
        EXPECT_EQ(get(std::string(kind.path) + "/d-1").status, 404);
        EXPECT_EQ(get(kind.path).json(), Json::array());
        // Back to 1 once both documents are gone, so the number follows the stored documents and
        // not a counter that only grows.
        EXPECT_EQ(get(std::string(kind.path) + "/next-number").json(), (Json{{"nextNumber", 1}}));
    }
}

TEST_F(DocumentsTest, TakenNumbersAreRenumberedNotRefused)
{
    // Nothing is deleted between the rounds, yet each kind starts from number 1 with the same ids.
    // Numbers and ids are therefore separate for each kind.
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.path);
        ASSERT_EQ(post(kind.path, body(kind, header(kind, "a", 1), Json::array())).status, 201);
        // A second editor opened at the same time offers the same number.
        const Reply second = post(kind.path, body(kind, header(kind, "b", 1), Json::array()));
        ASSERT_EQ(second.status, 201);
        // The answer to the save carries the number actually given, which the client needs because
        // it may differ from the one it sent.
        EXPECT_EQ(second.json()[kind.numberKey], 2);
        // No number, or a nonsensical one, gets the next free one.
        ASSERT_EQ(post(kind.path, body(kind, header(kind, "c", nullptr), Json::array())).status, 201);
        // A fractional number counts as no number, so this document gets 4 after 1, 2 and 3.
        ASSERT_EQ(post(kind.path, body(kind, header(kind, "d", 12.5), Json::array())).status, 201);
        // 10 is free and is kept as sent, which leaves 5 to 9 unused.
        ASSERT_EQ(post(kind.path, body(kind, header(kind, "e", 10), Json::array())).status, 201);

        // Keyed by id, so the check does not depend on the order of the list.
        std::map<std::string, Json> numbers;
        for (const Json &d : get(kind.path).json())
            numbers[d["id"]] = d[kind.numberKey];
        EXPECT_EQ(numbers, (std::map<std::string, Json>{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 10}}));
        // The next number is one above the highest, 10 + 1, and does not fill the gap at 5.
        EXPECT_EQ(get(std::string(kind.path) + "/next-number").json(), (Json{{"nextNumber", 11}}));
    }
}

// Eight clients save at once, all offering number 1 and selling the same book. Both the choice of
// a number and the change of stock read a value and write a new one, so saves that overlapped
// there would show up as a repeated number or as too much stock left.
TEST_F(DocumentsTest, ParallelSavesOfOneNumberAllLandWithTheirStock)
{
    ASSERT_EQ(post("/books", book("b-1", "أ", 100)).status, 201);
    std::vector<std::thread> threads;
    // Sized before the threads start: each one writes its own element, so no lock is needed and
    // the vector does not move while they run.
    std::vector<int> statuses(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            const std::string id = "inv-" + std::to_string(i);
            statuses[i] = post("/sales-invoices", body(kSalesInvoice, header(kSalesInvoice, id, 1),
                                                       lines(kSalesInvoice, id, {{"b-1", 3}})))
                              .status;
        });
    // The statuses may be read only after every thread has been joined.
    for (auto &t : threads)
        t.join();
    for (int s : statuses)
        EXPECT_EQ(s, 201);
    // A set drops repeated numbers, so two invoices sharing one would leave fewer than eight
    // entries and fail the comparison.
    std::set<int> numbers;
    for (const Json &d : get("/sales-invoices").json())
        numbers.insert(d["invoiceNumber"].get<int>());
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // 8 invoices of 3 pieces take 24 from 100 and leave 76. A lost change would leave more.
    EXPECT_EQ(stockOf("b-1"), 100 - 8 * 3);
}

TEST_F(DocumentsTest, StockFollowsSavesAndDeletesOfEachKind)
{
    ASSERT_EQ(post("/books", book("b-1", "أ", 10)).status, 201);
    ASSERT_EQ(post("/books", book("b-2", "ب", 0)).status, 201);
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.path);
        // b-1 stands on two lines, 3 and 1, so its change must be the sum, 4, and not that of the
        // last line.
        const Json items = lines(kind, "doc", {{"b-1", 3}, {"b-2", 4}, {"b-1", 1}});
        ASSERT_EQ(post(kind.path, body(kind, header(kind, "doc", 1), items)).status, 201);
        // For a sales invoice 10 - 4 = 6, for a purchase invoice 10 + 4 = 14, and for a quotation
        // 10.
        EXPECT_EQ(stockOf("b-1"), 10 + kind.stockSign * 4);
        EXPECT_EQ(stockOf("b-2"), 0 + kind.stockSign * 4) << "stock may go below zero";
        // The delete must restore both books exactly, because the next kind starts from 10 and 0
        // again.
        ASSERT_EQ(del(std::string(kind.path) + "/doc").status, 200);
        EXPECT_EQ(stockOf("b-1"), 10);
        EXPECT_EQ(stockOf("b-2"), 0);
    }
    // A document whose book has gone since can still be deleted.
    ASSERT_EQ(post("/sales-invoices",
                   body(kSalesInvoice, header(kSalesInvoice, "x", 1), lines(kSalesInvoice, "x", {{"b-2", 1}})))
                  .status,
              201);
    // The invoice still has a line for b-2 when the book is removed, so its delete has no book to
    // give the piece back to.
    ASSERT_EQ(del("/books/b-2").status, 200);
    EXPECT_EQ(del("/sales-invoices/x").status, 200);
}

// A line's stock change rewrites its book's stored body with the new "quantity" alone, byte
// for byte as parsing the body, setting the number and writing the body again would: for
// bodies as the server writes them (escapes, nested values, the key first, last or inside a
// nested object too) and for bodies it does not write so (spaced, the quantity fractional, a
// text, missing or repeated).
TEST_F(DocumentsTest, AStockChangeRewritesTheBookWithItsQuantityAlone)
{
    // The first three entries vary where the key stands. "plain" also has a nested "quantity" and
    // a closing brace inside a text, which a plain text search for the key or for the end of the
    // object would trip over.
    const std::vector<std::string> stored = {
        R"({"id":"plain","bookName":"كتاب \"الأول\" \\","cost":24.0,"isbn":null,"tags":[{"quantity":1},"}",[]],"quantity":12,"price":40.5})",
        R"({"quantity":-3,"id":"first","bookName":"ب"})",
        R"({"id":"last","ok":true,"quantity":0})",
        R"({ "id": "spaced", "quantity": 7 })",
        R"({"id":"fraction","quantity":7.6})",
        R"({"id":"text","quantity":"5"})",
        R"({"id":"missing","bookName":"و"})",
        R"({"id":"repeated","quantity":1,"quantity":9})",
        R"({"id":"zero","quantity":-0})",
    };
    // The rows are written straight into the database file, so the server is down while the test
    // has its own connection open.
    stopServer();
    {
        // The connection lives in its own block, so it is closed before the server starts again.
        pubserver::Connection c(dataDir / "main.sqlite3");
        // The text is stored as it stands and parsed just to get the id. Writing the parsed value
        // instead would lose the spacing and the repeated key.
        for (const std::string &text : stored)
            c.run("INSERT INTO books (id, body) VALUES (?, ?)", Json::parse(text)["id"].get<std::string>(), text);
    }
    startServer();
    token = login("admin", kAdminPassword);

    Json items = Json::array();
    std::map<std::string, std::string> expected;
    // Works out the expected text the long way, by parsing, setting the number and dumping. One
    // line selling 2 pieces is added for each book, so a single invoice covers every case.
    for (const std::string &text : stored) {
        Json book = Json::parse(text);
        const std::string id = book["id"];
        Json line = saleLine("s-" + id, id, 2);
        line["invoiceId"] = "s";
        items.push_back(line);
        // The two branches make a new value, kept alive by the reference, so "was" still holds the
        // old quantity after the book is changed below. Asking contains() first avoids adding a
        // null key to a book that has none.
        const Json &was = book.contains("quantity") ? book["quantity"] : Json();
        // Integers are taken as they are, fractions are rounded and anything else counts as 0. So
        // 7.6 becomes 8 and ends as 6, while the text "5" and the missing key both end as -2.
        const std::int64_t stock = was.is_number_integer() ? was.get<std::int64_t>()
                                   : was.is_number_float() ? std::llround(was.get<double>())
                                                           : 0;
        book["quantity"] = stock - 2;
        expected[id] = book.dump();
    }
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, header(kSalesInvoice, "s", 1), items)).status, 201);
    // The books are read from the file and not over HTTP, since parsed JSON would no longer show
    // the exact bytes.
    stopServer();
    std::map<std::string, std::string> written;
    {
        pubserver::Connection c(dataDir / "main.sqlite3");
        auto rows = c.query("SELECT id, body FROM books");
        while (rows.step())
            written[rows.text(0)] = rows.text(1);
    }
    // Goes through the expected books, so a row that has disappeared also fails: the lookup then
    // gives an empty text.
    for (const auto &[id, text] : expected)
        EXPECT_EQ(written[id], text) << id;
}

// A save sent again after its answer was lost: the same body under the same id changes
// nothing and is told apart from another document under that id.
TEST_F(DocumentsTest, ASaveSentAgainIsRecognisedAndChangesNothing)
{
    ASSERT_EQ(post("/books", book("b-1", "أ", 10)).status, 201);
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.path);
        // Number 1 is taken, so the save is stored under the next one.
        ASSERT_EQ(post(kind.path, body(kind, header(kind, "first", 1), Json::array())).status, 201);
        // Sent with number 1 but stored under 2. The repeat below must still count as the same
        // content, so the number given by the server may not make a difference.
        const Json sent = body(kind, header(kind, "doc", 1), lines(kind, "doc", {{"b-1", 3}}));
        ASSERT_EQ(post(kind.path, sent).status, 201);
        // Kept to show after the three refused saves that neither the documents nor the stock
        // moved.
        const Json listed = get(kind.path).json();
        const int stock = stockOf("b-1");

        const Reply again = post(kind.path, sent);
        EXPECT_EQ(again.status, 409);
        EXPECT_EQ(again.json()["sameContent"], true) << again.body;
        Json other = sent;
        other["items"][0]["quantity"] = 4;
        if (!isPacking(kind)) {
            // 4 pieces at 100 make 400. The header is then worked out again, so the changed body
            // still adds up.
            other["items"][0]["total"] = 400.0;
            other = withTotals(other);
        }
        EXPECT_EQ(post(kind.path, other).json()["sameContent"], false);
        // Starts again from the sent body, so the date is the one difference this time.
        other = sent;
        other[kind.bodyKey]["date"] = "2024-06-01 10:00";
        EXPECT_EQ(post(kind.path, other).json()["sameContent"], false);

        EXPECT_EQ(get(kind.path).json(), listed);
        EXPECT_EQ(stockOf("b-1"), stock);
        // Both documents go before the next kind, which gives back the 3 pieces of b-1.
        ASSERT_EQ(del(std::string(kind.path) + "/doc").status, 200);
        ASSERT_EQ(del(std::string(kind.path) + "/first").status, 200);
    }
}

// Follows one title through two purchases, a return and a delete. The stock goes 4, 6, 5 and 1,
// and the book list must keep a single entry for it.
TEST_F(DocumentsTest, PurchaseLinesWithoutBookMakeTheBookOnce)
{
    // Builds a purchase line with a null "bookId" and the details of the book itself. "price" is
    // what was paid and "sellingPrice" what the shop asks, and the two end up in different keys of
    // the new book.
    auto newBookLine = [](const std::string &id, const std::string &name, int quantity) {
        return Json{{"id", id},
                    {"invoiceId", "p-1"},
                    {"bookId", nullptr},
                    {"categoryId", "cat-1"},
                    {"categoryName", "روايات"},
                    {"bookName", name},
                    {"authorName", "نجيب"},
                    {"quantity", quantity},
                    {"price", 50.0},
                    {"total", 50.0 * quantity},
                    {"publicationYear", "2024"},
                    {"depositNumber", "123/2024"},
                    {"isbn", "978-1"},
                    {"publisherId", "دار الشروق"},
                    {"publisherName", "دار الشروق"},
                    {"coverPath", nullptr},
                    {"sellingPrice", 80.0},
                    {"currencyPrice", nullptr},
                    {"currencyTotal", nullptr}};
    };
    Json items = Json::array({newBookLine("l-1", "Cairo Trilogy", 4)});
    ASSERT_EQ(post("/purchase-invoices", body(kPurchaseInvoice, header(kPurchaseInvoice, "p-1", 1, "s-1"), items))
                  .status,
              201);
    const Json books = get("/books").json();
    ASSERT_EQ(books.size(), 1u);
    const Json &made = books[0];
    EXPECT_EQ(made["bookName"], "Cairo Trilogy");
    EXPECT_EQ(made["authorName"], "نجيب");
    EXPECT_EQ(made["publicationYear"], "2024");
    EXPECT_EQ(made["isbn"], "978-1");
    EXPECT_EQ(made["categoryId"], "cat-1");
    EXPECT_EQ(made["publisherName"], "دار الشروق");
    EXPECT_EQ(made["quantity"], 4);
    // The type is checked apart from the value, because 80 stored as an integer would pass the
    // comparison below.
    EXPECT_TRUE(made["price"].is_number_float());
    // The selling price of the line becomes the book's price, and the purchase price of 50 becomes
    // its cost.
    EXPECT_DOUBLE_EQ(made["price"].get<double>(), 80.0);
    EXPECT_DOUBLE_EQ(made["cost"].get<double>(), 50.0);
    const std::string bookId = made["id"];
    // The stored line was sent with null and now names the new book, so later reads of the invoice
    // lead to it.
    EXPECT_EQ(get("/purchase-invoices").json()[0]["items"][0]["bookId"], bookId) << "the id is written back";

    // The same title again (other spacing and capitals) adds to the same book.
    items = Json::array({newBookLine("l-2", "  cairo trilogy ", 2)});
    ASSERT_EQ(post("/purchase-invoices", body(kPurchaseInvoice, header(kPurchaseInvoice, "p-2", 2, "s-1"), items))
                  .status,
              201);
    ASSERT_EQ(get("/books").json().size(), 1u);
    // 4 from the first purchase and 2 from the second.
    EXPECT_EQ(stockOf(bookId), 6);

    // A return line that still carries no book is matched by its name.
    Json returnLine{{"id", "r-l"},
                    {"returnId", "r-1"},
                    {"bookId", ""},
                    {"bookName", "Cairo Trilogy "},
                    {"quantity", 1},
                    {"price", 50.0},
                    {"total", 50.0},
                    {"currencyPrice", nullptr},
                    {"currencyTotal", nullptr}};
    ASSERT_EQ(post("/purchase-returns",
                   body(kPurchaseReturns, header(kPurchaseReturns, "r-1", 1, "s-1"), Json::array({returnLine})))
                  .status,
              201);
    EXPECT_EQ(stockOf(bookId), 5);

    // Deleting a purchase keeps the book and takes back its quantity.
    ASSERT_EQ(del("/purchase-invoices/p-1").status, 200);
    // 5 in stock less the 4 of the deleted purchase leaves 1. The second purchase and the return
    // still count.
    EXPECT_EQ(stockOf(bookId), 1);
}

// Saves documents with and without a party, for cash and on account, then compares the complete
// list of movements. An extra movement fails the test just as a missing one does.
TEST_F(DocumentsTest, PartyMovementsAreWrittenAndRemovedWithTheirDocuments)
{
    Json sale = header(kSalesInvoice, "inv-1", 7, "c-1");
    // With no lines given, body() turns this net into one line of 500, and the movement must show
    // that amount.
    sale["netTotal"] = 500.0;
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, sale, Json::array())).status, 201);
    Json foreign = header(kSalesInvoice, "inv-2", 8, "c-1");
    foreign["currencyName"] = "دولار";
    foreign["currencyNetTotal"] = 10.0;
    // A cash invoice still writes one movement, marked as cash. The second, "-refund" movement
    // comes with cash returns.
    foreign["isCash"] = 1;
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, foreign, Json::array())).status, 201);
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, header(kSalesInvoice, "inv-3", 9), Json::array())).status,
              201)
        << "an invoice without a client writes no movement";
    Json cashReturn = header(kSalesReturn, "sr-1", 1, "c-1");
    cashReturn["isCash"] = 1;
    ASSERT_EQ(post("/sales-returns", body(kSalesReturn, cashReturn, Json::array())).status, 201);
    ASSERT_EQ(post("/purchase-invoices",
                   body(kPurchaseInvoice, header(kPurchaseInvoice, "pi-1", 1, "s-1"), Json::array()))
                  .status,
              201);
    Json purchaseReturn = header(kPurchaseReturns, "pr-1", 1, "s-1");
    purchaseReturn["isCash"] = 1;
    ASSERT_EQ(post("/purchase-returns", body(kPurchaseReturns, purchaseReturn, Json::array())).status, 201);
    // A quotation has a client but writes no movement, so "q-1" does not appear in the expected
    // list.
    ASSERT_EQ(post("/quotations", body(kQuotation, header(kQuotation, "q-1", 1, "c-1"), Json::array())).status, 201);

    // Listed in the order of saving. The foreign invoice shows 10 in its own currency instead of
    // the 300 net, and each cash return has its "-refund" entry directly after it, with "isCash"
    // at 0.
    const Json expected = Json::parse(R"([
      {"id":"inv-1","clientId":"c-1","type":"فاتورة مبيعات","amount":500.0,"date":"2024-05-01 10:00",
       "description":"فاتورة مبيعات رقم 7","currencyName":null,"isCash":0},
      {"id":"inv-2","clientId":"c-1","type":"فاتورة مبيعات","amount":10.0,"date":"2024-05-01 10:00",
       "description":"فاتورة مبيعات رقم 8","currencyName":"دولار","isCash":1},
      {"id":"sr-1","clientId":"c-1","type":"مرتجع مبيعات","amount":300.0,"date":"2024-05-01 10:00",
       "description":"مرتجع مبيعات رقم 1","currencyName":null,"isCash":1},
      {"id":"sr-1-refund","clientId":"c-1","type":"صرف","amount":300.0,"date":"2024-05-01 10:00",
       "description":"رد نقدية مرتجع مبيعات رقم 1","currencyName":null,"isCash":0},
      {"id":"pi-1","clientId":"s-1","type":"فاتورة مشتريات","amount":300.0,"date":"2024-05-01 10:00",
       "description":"فاتورة مشتريات رقم 1","currencyName":null,"isCash":0},
      {"id":"pr-1","clientId":"s-1","type":"مرتجع مشتريات","amount":300.0,"date":"2024-05-01 10:00",
       "description":"مرتجع مشتريات رقم 1","currencyName":null,"isCash":1},
      {"id":"pr-1-refund","clientId":"s-1","type":"قبض","amount":300.0,"date":"2024-05-01 10:00",
       "description":"استرداد نقدية مرتجع مشتريات رقم 1","currencyName":null,"isCash":0}
    ])");
    EXPECT_EQ(movements(), expected);

    // The refunds are not deleted by name: they must go with their returns. inv-3 and q-1 may
    // stay, as they wrote no movement.
    for (const char *path : {"/sales-invoices/inv-1", "/sales-invoices/inv-2", "/sales-returns/sr-1",
                             "/purchase-invoices/pi-1", "/purchase-returns/pr-1"})
        ASSERT_EQ(del(path).status, 200) << path;
    EXPECT_EQ(movements(), Json::array());
}

TEST_F(DocumentsTest, WalkInRegisterListsSalesWithABuyer)
{
    Json walkIn = header(kSalesInvoice, "w-1", 3, "cash-client");
    walkIn["netTotal"] = 250.0;
    walkIn["isCash"] = 1;
    walkIn["buyerName"] = "أحمد علي";
    walkIn["buyerPhone"] = "01001234567";
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, walkIn, Json::array())).status, 201);
    Json other = header(kSalesInvoice, "o-1", 4, "c-1");
    // A null buyer name keeps this invoice out of the register.
    other["buyerName"] = nullptr;
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, other, Json::array())).status, 201);

    EXPECT_EQ(get("/sales-invoices/public-sales").json(), Json::parse(R"([{"invoiceId":"w-1","invoiceNumber":3,
        "invoiceDate":"2024-05-01 10:00","invoiceTotal":250.0,"buyerName":"أحمد علي","buyerPhone":"01001234567"}])"));
    ASSERT_EQ(del("/sales-invoices/w-1").status, 200);
    // Empty although o-1 is still stored, so the entry went with its invoice.
    EXPECT_EQ(get("/sales-invoices/public-sales").json(), Json::array());
}

TEST_F(DocumentsTest, QuotationUpdateAndConversionMark)
{
    ASSERT_EQ(post("/quotations", body(kQuotation, header(kQuotation, "q-1", 1, "c-1"), Json::array())).status, 201);
    ASSERT_EQ(post("/quotations", body(kQuotation, header(kQuotation, "q-2", 2, "c-1"), Json::array())).status, 201);
    // Reads the list afresh on each call, so it shows the state after the latest change. An id not
    // found gives a null value, which fails the comparisons made with it.
    auto quotation = [&](const std::string &id) {
        for (const Json &q : get("/quotations").json())
            if (q["id"] == id) return q;
        return Json();
    };

    Json h = header(kQuotation, "q-1", 1, "c-1");
    // This header is reused after the conversion, where the 0 plays the part of an edit opened
    // before it.
    h["isConverted"] = 0;
    h["cashDiscount"] = 10.0;
    const Json items = lines(kQuotation, "q-1", {{"b-1", 2}});
    ASSERT_EQ(put("/quotations/q-1", body(kQuotation, h, items)).status, 200);
    // 2 pieces at 100 less the cash discount of 10.
    EXPECT_EQ(quotation("q-1")["netTotal"], 190.0);
    EXPECT_EQ(quotation("q-1")["items"], items);

    EXPECT_EQ(putEmpty("/quotations/q-1/convert").status, 200);
    EXPECT_EQ(quotation("q-1")["isConverted"], 1);
    // A later edit that sends the old flag keeps the mark.
    ASSERT_EQ(put("/quotations/q-1", body(kQuotation, h, items)).status, 200);
    EXPECT_EQ(quotation("q-1")["isConverted"], 1);
    // An edit may not take another quotation's number.
    h[kQuotation.numberKey] = 2;
    ASSERT_EQ(put("/quotations/q-1", body(kQuotation, h, items)).status, 200);
    // The edit itself is accepted with 200, but the quotation keeps 1 because q-2 holds 2.
    EXPECT_EQ(quotation("q-1")["quotationNumber"], 1);

    EXPECT_EQ(putEmpty("/quotations/nope/convert").status, 404);
    EXPECT_EQ(put("/quotations/nope", body(kQuotation, h, items)).status, 404);
}

// Follows one purchase through several returns. Accepted returns reduce what is left of a line,
// and refused ones must leave it as it was.
TEST_F(DocumentsTest, PurchaseReturnsTakeBackNoMoreThanRemainsOfEachLine)
{
    Json bought = lines(kPurchaseInvoice, "pi-9", {{"b-1", 5}, {"", 2}});
    bought[0]["bookName"] = "كتاب أ";
    bought[1]["bookName"] = "كتاب جديد";
    ASSERT_EQ(post("/purchase-invoices", body(kPurchaseInvoice, header(kPurchaseInvoice, "pi-9", 9, "s-1"), bought))
                  .status,
              201);
    // Sends a return against pi-9 with lines given as book id, name and quantity. The number
    // offered is 1 each time, which does no harm because taken numbers are replaced.
    auto giveBack = [&](const std::string &id,
                        std::initializer_list<std::tuple<std::string, std::string, int>> wanted) {
        Json h = header(kPurchaseReturns, id, 1, "s-1");
        // Ties the return to the purchase whose lines limit it.
        h["originalInvoiceId"] = "pi-9";
        Json items = Json::array();
        int n = 0;
        for (const auto &[bookId, name, quantity] : wanted) {
            Json line = saleLine(id + "-l" + std::to_string(++n), bookId, quantity);
            line["bookName"] = name;
            line["returnId"] = id;
            items.push_back(line);
        }
        return post("/purchase-returns", body(kPurchaseReturns, h, items));
    };
    // 3 of the 5 go back, which leaves 2.
    EXPECT_EQ(giveBack("r-1", {{"b-1", "كتاب أ", 3}}).status, 201);
    const Reply over = giveBack("r-2", {{"b-1", "كتاب أ", 1}, {"b-1", "كتاب أ", 2}});
    EXPECT_EQ(over.status, 400) << "two lines of one book count together: 3 of the 2 left";
    // The message has to name the 2 pieces that can still be returned.
    EXPECT_NE(over.body.find("(2)"), std::string::npos) << over.body;
    // A line the invoice does not hold has nothing to return (never the first line's 5).
    EXPECT_EQ(giveBack("r-3", {{"b-2", "كتاب آخر", 1}}).status, 400);
    // A new-book line is found by its trimmed name, and so are earlier lines without a book.
    EXPECT_EQ(giveBack("r-4", {{"", " كتاب جديد ", 2}}).status, 201);
    // r-4 took both pieces. It has no book id either, so it must be found by name to be counted
    // here.
    EXPECT_EQ(giveBack("r-5", {{"", "كتاب جديد", 1}}).status, 400);
    // The remaining 2 are still there, which shows that the refused r-2 used up nothing.
    EXPECT_EQ(giveBack("r-6", {{"b-1", "كتاب أ", 2}}).status, 201);
}

TEST_F(DocumentsTest, SalesReturnsCountWhatRemainsOfEachInvoiceLine)
{
    ASSERT_EQ(post("/books", book("b-1", "الأيام", 10)).status, 201);
    // One book sold on two lines: 3 and 2.
    const Json sold = lines(kSalesInvoice, "si-1", {{"b-1", 3}, {"b-1", 2}});
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, header(kSalesInvoice, "si-1", 1, "c-1"), sold)).status, 201);
    struct Back
    {
        const char *link; // the invoice line it comes from, or none
        int quantity;
    };
    // Sends a return against si-1 in which each line may name the invoice line it comes from
    // through "originalItemId".
    auto giveBack = [&](const std::string &id, std::initializer_list<Back> wanted) {
        Json h = header(kSalesReturn, id, 1, "c-1");
        h["originalInvoiceId"] = "si-1";
        Json items = Json::array();
        int n = 0;
        for (const Back &b : wanted) {
            Json line = saleLine(id + "-l" + std::to_string(++n), "b-1", b.quantity);
            line["returnId"] = id;
            line["originalItemId"] = b.link ? Json(b.link) : Json();
            items.push_back(line);
        }
        return post("/sales-returns", body(kSalesReturn, h, items));
    };
    // Each line is checked against its own invoice line.
    const Reply tooMany = giveBack("r-1", {{"si-1-l1", 4}});
    EXPECT_EQ(tooMany.status, 400);
    // The message gives the quantity asked for first and the quantity left after it.
    EXPECT_NE(tooMany.body.find("(4) تتجاوز المتبقي القابل للارتجاع (3)"), std::string::npos) << tooMany.body;
    EXPECT_EQ(giveBack("r-2", {{"si-1-l2", 3}}).status, 400);
    // The whole 5 comes back, one return line per invoice line.
    EXPECT_EQ(giveBack("r-3", {{"si-1-l1", 3}, {"si-1-l2", 2}}).status, 201);
    // 10 less the 5 sold, plus the 5 returned. The two refused returns must not have added to the
    // stock.
    EXPECT_EQ(stockOf("b-1"), 10);
    EXPECT_EQ(giveBack("r-4", {{"si-1-l2", 1}}).status, 400) << "nothing is left of either line";
}

TEST_F(DocumentsTest, SalesReturnLinesWithoutTheirInvoiceLineFillTheBooksLines)
{
    ASSERT_EQ(post("/books", book("b-1", "الأيام", 10)).status, 201);
    const Json sold = lines(kSalesInvoice, "si-1", {{"b-1", 3}, {"b-1", 2}});
    ASSERT_EQ(post("/sales-invoices", body(kSalesInvoice, header(kSalesInvoice, "si-1", 1, "c-1"), sold)).status, 201);
    // Sends a return of one line that names the book but not the invoice line.
    auto giveBack = [&](const std::string &id, int quantity) {
        Json h = header(kSalesReturn, id, 1, "c-1");
        h["originalInvoiceId"] = "si-1";
        Json line = saleLine(id + "-l1", "b-1", quantity);
        line["returnId"] = id;
        return post("/sales-returns", body(kSalesReturn, h, Json::array({line})));
    };
    // A line without the link (an older client) may take what both invoice lines hold.
    EXPECT_EQ(giveBack("r-1", 4).status, 201);
    const Reply over = giveBack("r-2", 2);
    EXPECT_EQ(over.status, 400);
    EXPECT_NE(over.body.find("(2) تتجاوز المتبقي القابل للارتجاع (1)"), std::string::npos) << over.body;
    // Takes exactly the last piece, which is still there because the refused r-2 counted for
    // nothing.
    EXPECT_EQ(giveBack("r-3", 1).status, 201);
}
