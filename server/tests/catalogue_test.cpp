// Books, categories and the bulk price change.
#include "document_store.h"
#include "server_fixture.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace testing_server;
using pubserver::Json;

// Adds nothing to the server fixture; it groups the tests under one name.
class CatalogueTest : public ServerTest
{};

TEST_F(CatalogueTest, BooksComeBackExactlyAsTheClientWroteThem)
{
    // The answer is compared as text with the dump of what was sent. Comparing parsed values would
    // let a price of 100.0 come back as 100, since the two are equal as numbers.
    const Json b = book("b-1", "الأيام", 5, 100.0);
    const Reply created = post("/books", b);
    EXPECT_EQ(created.status, 201);
    const Reply list = get("/books");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.contentType, "application/json; charset=utf-8");
    // Same keys in the same order, reals with their fraction, integers as integers,
    // the year as a text and nulls kept.
    EXPECT_EQ(list.body, "[" + b.dump() + "]");
    // These repeat part of the check above on purpose: they pin the written forms themselves, so
    // the test does not rest on how dump() writes a value.
    EXPECT_NE(list.body.find(R"("price":100.0)"), std::string::npos);
    EXPECT_NE(list.body.find(R"("quantity":5,)"), std::string::npos);
    EXPECT_NE(list.body.find(R"("publicationYear":"2023")"), std::string::npos);
}

TEST_F(CatalogueTest, BookUpdateAndDeleteWithTheirStatuses)
{
    ASSERT_EQ(post("/books", book("b-1", "أ", 5)).status, 201);
    EXPECT_EQ(post("/books", book("b-1", "ب", 1)).status, 409) << "an id is saved once";
    // A body without an id is refused with 400, apart from the 409 for an id already taken.
    EXPECT_EQ(post("/books", Json{{"bookName", "بلا معرف"}}).status, 400);

    Json changed = book("b-1", "أ", -2, 120.0); // stock typed by hand may be negative
    EXPECT_EQ(put("/books/b-1", changed).status, 200);
    // The whole list is compared, so the edit must replace the book, keep the negative stock and
    // add no second entry.
    EXPECT_EQ(get("/books").json(), Json::array({changed}));
    // An edit does not create a book: an unknown id gives 404 even with a complete body.
    EXPECT_EQ(put("/books/nope", book("nope", "x", 1)).status, 404);

    EXPECT_EQ(del("/books/b-1").status, 200);
    EXPECT_EQ(get("/books").json(), Json::array());
    EXPECT_EQ(del("/books/b-1").status, 404);
}

TEST_F(CatalogueTest, CategoriesLiveBesideBookIds)
{
    // This id makes the book's path the same as the path of the categories list. The requests
    // below must still reach the categories, and the last check shows that the book was not taken
    // for one.
    ASSERT_EQ(post("/books", book("categories", "كتاب اسمه غريب", 1)).status, 201);
    EXPECT_EQ(post("/books/categories", Json{{"id", "c-1"}, {"name", "شعر"}}).status, 201);
    EXPECT_EQ(post("/books/categories", Json{{"id", "c-2"}, {"name", "تاريخ"}}).status, 201);
    EXPECT_EQ(get("/books/categories").json(),
              Json::parse(R"([{"id":"c-1","name":"شعر"},{"id":"c-2","name":"تاريخ"}])"));

    // The body holds no id; the category is found by the one in the path, and the stored record
    // keeps it, as the next check shows.
    EXPECT_EQ(put("/books/categories/c-1", Json{{"name", "شعر حديث"}}).status, 200);
    EXPECT_EQ(get("/books/categories").json()[0], Json::parse(R"({"id":"c-1","name":"شعر حديث"})"));
    EXPECT_EQ(put("/books/categories/c-9", Json{{"name", "x"}}).status, 404);
    EXPECT_EQ(del("/books/categories/c-2").status, 200);
    EXPECT_EQ(get("/books/categories").json().size(), 1u);
    EXPECT_EQ(get("/books").json().size(), 1u) << "the book with the id \"categories\" is untouched";
}

TEST_F(CatalogueTest, RenamingACategoryRenamesItOnEveryBookOfIt)
{
    ASSERT_EQ(post("/books/categories", Json{{"id", "cat-1"}, {"name", "روايات"}}).status, 201);
    // Shares the name but not the id. A rename that matched books by the category's name would
    // wrongly change this one as well.
    Json other = book("b-3", "ج", 1);
    other["categoryId"] = "cat-2";
    other["categoryName"] = "روايات"; // the same name under another category stays
    for (const Json &b : {book("b-1", "أ", 1), book("b-2", "ب", 2), other})
        ASSERT_EQ(post("/books", b).status, 201);

    ASSERT_EQ(put("/books/categories/cat-1", Json{{"name", "روايات عربية"}}).status, 200);
    const Json books = get("/books").json();
    ASSERT_EQ(books.size(), 3u);
    // The books come back in the order they were saved, so index 2 is the book of "cat-2".
    EXPECT_EQ(books[0]["categoryName"], "روايات عربية");
    EXPECT_EQ(books[1]["categoryName"], "روايات عربية");
    EXPECT_EQ(books[2]["categoryName"], "روايات");
    // Everything else of a renamed book is as it was.
    Json expected = book("b-2", "ب", 2);
    expected["categoryName"] = "روايات عربية";
    // Compares the whole record with a freshly built one, so a rename that dropped a field or
    // reset a value would fail here.
    EXPECT_EQ(books[1], expected);
}

// A rename, or a price change by category, reaches the category's books through their index:
// inside its write it parses no other book, and none for a category without books. A file made
// before the index gains it at its next start.
TEST_F(CatalogueTest, ACategorysChangesReadOnlyItsOwnBooks)
{
    using pubserver::DocumentStore;
    for (const char *id : {"cat-1", "cat-2", "cat-empty"})
        ASSERT_EQ(post("/books/categories", Json{{"id", id}, {"name", "تصنيف"}}).status, 201);
    addRecords(server->port(), token, "/api/books", 300, 100); // of "cat-1"
    // An ASSERT that fails inside a helper leaves just the helper, so the test has to look for the
    // failure itself before it goes on to count books that may not be there.
    if (HasFatalFailure()) return;
    for (int i = 0; i < 7; ++i) {
        Json b = book("h-" + std::to_string(i), "تاريخ", 1);
        b["categoryId"] = "cat-2";
        b["categoryName"] = "تاريخ";
        ASSERT_EQ(post("/books", b).status, 201);
    }
    // Returns how many book bodies one request parsed, as the difference of a running counter read
    // before and after it. No other request on books may run in between, or its parsing would be
    // counted too. The status uses EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    const auto booksParsedBy = [&](const std::string &path, const Json &body) {
        const std::uint64_t before = DocumentStore::parsedBodies(pubserver::tables::books);
        const Reply reply = put(path, body);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        return DocumentStore::parsedBodies(pubserver::tables::books) - before;
    };
    // Reads the full list of books, which may parse them, so it is called outside the counted
    // part.
    const auto namesOf = [&](const char *category) {
        std::vector<std::string> names;
        for (const Json &b : get("/books").json())
            if (b["categoryId"] == category) names.push_back(b["categoryName"].get<std::string>());
        return names;
    };

    // The three sizes of category tell the cases apart: 0 books for the empty one, 7 for "cat-2"
    // and 300 for "cat-1". A scan of the whole table would parse 307 for either request.
    EXPECT_EQ(booksParsedBy("/books/categories/cat-empty", Json{{"name", "شعر"}}), 0u);
    EXPECT_EQ(booksParsedBy("/books/categories/cat-2", Json{{"name", "تاريخ مصر"}}), 7u);
    EXPECT_EQ(namesOf("cat-2"), std::vector<std::string>(7, "تاريخ مصر"));
    EXPECT_EQ(namesOf("cat-1"), std::vector<std::string>(300, "روايات")) << "the other books keep their name";
    const Json rule{{"method", "fixed"}, {"amount", 5.0}, {"type", "increase"}, {"categoryId", "cat-2"}};
    EXPECT_EQ(booksParsedBy("/books/bulk-update-prices", rule), 7u);
    // The last book saved belongs to "cat-2", so its price shows the rule at work: 100 + 5 = 105.
    EXPECT_EQ(get("/books").json().back()["price"], 105.0);
    // Names no category at all, and still no body may be parsed when the author matches no book.
    const Json byAuthor{{"method", "fixed"}, {"amount", 5.0}, {"type", "increase"}, {"author", "طه"}};
    EXPECT_EQ(booksParsedBy("/books/bulk-update-prices", byAuthor), 0u) << "no book of that author";

    // Back to the file of the version before: the column is filled in at the next start.
    stopServer();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir / "main.sqlite3").c_str(), &db), SQLITE_OK);
    // The index goes first, because SQLite refuses to drop a column that an index still uses.
    // Setting the version back is what makes the next start treat the file as an older one.
    EXPECT_EQ(sqlite3_exec(db,
                           "DROP INDEX books_lookup; ALTER TABLE books DROP COLUMN lookup;"
                           "UPDATE schema_version SET version = 9;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    startServer();
    // A fresh login after the restart gives the token that the following requests send.
    token = login("admin", kAdminPassword);
    // The same 7 as before, so the refilled column serves the books that were already in the file
    // and not just those saved later.
    EXPECT_EQ(booksParsedBy("/books/categories/cat-2", Json{{"name", "تاريخ"}}), 7u);
    EXPECT_EQ(namesOf("cat-2"), std::vector<std::string>(7, "تاريخ"));
}

TEST_F(CatalogueTest, BulkPriceChangeFollowsMethodDirectionAndFilters)
{
    // The prices 100, 50 and 5 are far enough apart to tell a fixed change from a percentage. b2
    // alone has the other category and author, b3 alone the other year and publisher, so each
    // filter picks out one book.
    Json b1 = book("b-1", "أ", 1, 100.0);
    Json b2 = book("b-2", "ب", 1, 50.0);
    b2["categoryId"] = "cat-2";
    b2["authorName"] = "طه";
    Json b3 = book("b-3", "ج", 1, 5.0);
    b3["publicationYear"] = "1999";
    b3["publisherName"] = "دار النيل";
    const Json base[] = {b1, b2, b3};
    for (const Json &b : base)
        ASSERT_EQ(post("/books", b).status, 201);

    struct Case
    {
        const char *name;
        Json rule;
        // Prices of b-1, b-2 and b-3 after the rule, in that order. With a filter, the books it
        // leaves out keep their base price.
        double expected[3];
    };
    // Sends the four filters as null, which means no limit, so a plain rule reaches the three
    // books.
    auto rule = [](const char *method, double amount, const char *type) {
        return Json{{"method", method},  {"amount", amount}, {"type", type},        {"categoryId", nullptr},
                    {"author", nullptr}, {"year", nullptr},  {"publisher", nullptr}};
    };
    auto with = [](Json r, const char *key, Json value) {
        r[key] = value;
        return r;
    };
    const Case cases[] = {
        {"fixed increase", rule("fixed", 10.0, "increase"), {110, 60, 15}},
        {"percentage increase", rule("percentage", 10.0, "increase"), {110, 55, 5.5}},
        {"fixed decrease", rule("fixed", 4.0, "decrease"), {96, 46, 1}},
        {"percentage decrease", rule("percentage", 50.0, "decrease"), {50, 25, 2.5}},
        {"category filter", with(rule("fixed", 1.0, "increase"), "categoryId", "cat-2"), {100, 51, 5}},
        {"author filter", with(rule("fixed", 1.0, "increase"), "author", "طه"), {100, 51, 5}},
        {"year filter", with(rule("fixed", 1.0, "increase"), "year", "1999"), {100, 50, 6}},
        {"publisher filter", with(rule("fixed", 1.0, "increase"), "publisher", "دار النيل"), {100, 50, 6}},
    };
    for (const Case &c : cases) {
        // Puts the base prices back before each rule; without this the changes would add up from
        // case to case.
        for (const Json &b : base)
            ASSERT_EQ(put("/books/" + b["id"].get<std::string>(), b).status, 200);
        const Reply reply = put("/books/bulk-update-prices", c.rule);
        EXPECT_EQ(reply.status, 200) << c.name << ": " << reply.body;
        const Json books = get("/books").json();
        for (int i = 0; i < 3; ++i) {
            // A price that comes out whole must still be stored as a real, as 110.0 and not 110.
            EXPECT_TRUE(books[i]["price"].is_number_float()) << c.name;
            EXPECT_DOUBLE_EQ(books[i]["price"].get<double>(), c.expected[i]) << c.name << " book " << i;
        }
    }

    // In order: an amount of zero, a negative one, an unknown method, an unknown direction, a null
    // direction, no amount, and a year sent as a number. The year is kept as text in the books, so
    // 1999 without quotes is refused.
    const Json refused[] = {rule("fixed", 0.0, "increase"),
                            rule("fixed", -5.0, "increase"),
                            rule("other", 5.0, "increase"),
                            rule("fixed", 5.0, "sideways"),
                            with(rule("fixed", 5.0, "increase"), "type", nullptr),
                            Json{{"method", "fixed"}, {"type", "increase"}},
                            [&] {
                                Json r = rule("fixed", 5.0, "increase");
                                r["year"] = 1999;
                                return r;
                            }()};
    for (const Json &r : refused)
        EXPECT_EQ(put("/books/bulk-update-prices", r).status, 400) << r.dump();

    // A rule that would bring any matching book to zero or below is refused with an Arabic
    // error and changes no book, not even those that would stay above zero.
    const Json toZero[] = {rule("fixed", 5.0, "decrease"), rule("fixed", 20.0, "decrease"),
                           rule("percentage", 100.0, "decrease"), rule("percentage", 150.0, "decrease")};
    for (const Json &r : toZero) {
        for (const Json &b : base)
            ASSERT_EQ(put("/books/" + b["id"].get<std::string>(), b).status, 200);
        const Reply reply = put("/books/bulk-update-prices", r);
        EXPECT_EQ(reply.status, 400) << r.dump();
        // value() falls back to an empty text when the key is missing, so a reply without a
        // message fails here too.
        EXPECT_FALSE(reply.json().value("error", std::string()).empty()) << reply.body;
        const Json books = get("/books").json();
        const double prices[] = {100, 50, 5};
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(books[i]["price"].get<double>(), prices[i]) << r.dump();
    }
    // Out of the rule's scope, a low price does not stop it.
    ASSERT_EQ(put("/books/bulk-update-prices", with(rule("fixed", 20.0, "decrease"), "categoryId", "cat-2")).status,
              200);
}
