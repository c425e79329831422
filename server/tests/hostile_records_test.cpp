// Records the server computes with, or that the client's strict readers would choke on:
// refused with 400 and an Arabic text, with stock, numbering and lists left sound.
#include "server_fixture.h"

#include <chrono>
#include <ctime>

using namespace testing_server;
using pubserver::Json;

namespace {
Json invoice(const std::string &id, const Json &number, const Json &items)
{
    return withTotals(Json{{"invoice",
                            {{"id", id},
                             {"invoiceNumber", number},
                             {"date", "2024-05-01 10:00"},
                             {"clientId", nullptr},
                             {"total", 100.0},
                             {"netTotal", 100.0},
                             {"isCash", 0}}},
                           {"items", items}});
}

Json withKey(Json record, const std::string &key, const Json &value)
{
    record[key] = value;
    return record;
}

// A document body with one more key in its header.
Json withHeaderKey(Json body, const std::string &key, const Json &value)
{
    body["invoice"][key] = value;
    return body;
}

constexpr std::int64_t kInt64Max = 9223372036854775807;

// The processor time of this process, the server's threads included: the work done, whatever
// else the machine is busy with.
std::chrono::duration<double> processorTime()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kLongDocumentsTime = std::chrono::seconds(90); // the sanitizer builds are many times slower
#else
constexpr auto kLongDocumentsTime = std::chrono::seconds(8);
#endif
} // namespace

class HostileRecordsTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 50)).status, 201);
    }
    Json stockOf(const std::string &id)
    {
        for (const Json &b : get("/books").json())
            if (b["id"] == id) return b["quantity"];
        return nullptr;
    }
};

TEST_F(HostileRecordsTest, ValuesOfTheWrongKindOrRangeAreRefused)
{
    struct Case
    {
        const char *what;
        const char *method;
        std::string path;
        Json body;
    };
    const Json line = saleLine("l-1", "b-1", 2);
    const Case cases[] = {
        {"negative quantity", "POST", "/sales-invoices", invoice("i-1", 1, {withKey(line, "quantity", -5)})},
        {"quantity as text", "POST", "/sales-invoices", invoice("i-1", 1, {withKey(line, "quantity", "3")})},
        {"quantity that wraps", "POST", "/sales-invoices", invoice("i-1", 1, {withKey(line, "quantity", kInt64Max)})},
        {"quantity above a million", "POST", "/purchase-invoices",
         invoice("i-1", 1, {withKey(line, "quantity", 1000001)})},
        {"fractional quantity", "POST", "/sales-returns",
         Json{{"return", {{"id", "r-1"}, {"returnNumber", 1}}}, {"items", {withKey(line, "quantity", 2.5)}}}},
        {"missing quantity", "POST", "/sales-invoices", invoice("i-1", 1, {Json{{"id", "l"}, {"bookId", "b-1"}}})},
        {"price beyond 10^12", "POST", "/sales-invoices", invoice("i-1", 1, {withKey(line, "price", 2e12)})},
        {"book id as a number", "POST", "/sales-invoices", invoice("i-1", 1, {withKey(line, "bookId", 5)})},
        {"net total beyond 10^12", "POST", "/sales-invoices",
         Json{{"invoice", {{"id", "i-1"}, {"netTotal", -3e12}}}, {"items", Json::array()}}},
        {"client id as an object", "POST", "/quotations",
         Json{{"quotation", {{"id", "q-1"}, {"clientId", Json::object()}}}, {"items", Json::array()}}},
        // The client sends its own spellings only, but its readers take the others too.
        {"supplier name in lower case as a number", "POST", "/purchase-invoices",
         withHeaderKey(invoice("i-1", 1, Json::array({line})), "suppliername", 7)},
        {"cash discount in the renamed spelling as text", "POST", "/sales-invoices",
         withHeaderKey(invoice("i-1", 1, Json::array({line})), "valuediscount", "5")},
        {"purchase line's category id in lower case as a number", "POST", "/purchase-invoices",
         invoice("i-1", 1, Json::array({withKey(line, "categoryid", 3)}))},
        {"number beyond 2^31-1", "POST", "/sales-invoices", invoice("i-1", 2147483648LL, {line})},
        {"number 2^63-1", "POST", "/purchase-returns",
         Json{{"return", {{"id", "r-1"}, {"returnNumber", kInt64Max}}}, {"items", {line}}}},
        {"book quantity as text", "POST", "/books", withKey(book("b-2", "ثان", 1), "quantity", "ten")},
        {"book price as text", "PUT", "/books/b-1", withKey(book("b-1", "كتاب", 50), "price", "100")},
        {"book year as a number", "POST", "/books", withKey(book("b-2", "ثان", 1), "publicationYear", 2024)},
        {"client name as a number", "POST", "/clients", withKey(client("c-1", "عميل"), "companyName", 7)},
        {"category name as a list", "POST", "/books/categories", Json{{"id", "cat"}, {"name", Json::array()}}},
        {"treasury amount beyond 10^12", "POST", "/house-treasury",
         Json{{"id", "h-1"}, {"type", "إيراد"}, {"amount", 5e12}, {"date", "2024-05-01 10:00"}}},
        {"price rule beyond 10^12", "PUT", "/books/bulk-update-prices",
         Json{{"method", "fixed"}, {"type", "increase"}, {"amount", 2e12}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Reply refused = send(c.method, "/api" + c.path, c.body.dump(),
                                   {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}});
        EXPECT_EQ(refused.status, 400) << refused.body;
        EXPECT_FALSE(refused.body.empty());
        EXPECT_GE(static_cast<unsigned char>(refused.body[0]), 0xD8u) << "an Arabic text: " << refused.body;
    }
    // Nothing of it was stored or moved.
    EXPECT_EQ(stockOf("b-1"), 50);
    EXPECT_EQ(get("/books").json().size(), 1u);
    EXPECT_EQ(get("/books").json()[0]["price"], 100.0);
    for (const char *list : {"/sales-invoices", "/purchase-invoices", "/sales-returns", "/purchase-returns",
                             "/quotations", "/clients", "/books/categories", "/house-treasury"})
        EXPECT_EQ(get(list).json(), Json::array()) << list;
    EXPECT_EQ(get("/sales-invoices/next-number").json()["nextNumber"], 1);

    // Sound values pass, a line of 0 (what the editors make of an unreadable quantity) too.
    EXPECT_EQ(post("/sales-invoices",
                   invoice("i-ok", 3,
                           {line, withKey(withKey(withKey(line, "id", "l-0"), "quantity", 0), "total", 0.0)}))
                  .status,
              201);
    EXPECT_EQ(stockOf("b-1"), 48);
    // So do sound values in the other spellings, kept as sent.
    const Json bought =
        withHeaderKey(withHeaderKey(invoice("p-ok", 4, Json::array({withKey(line, "categoryid", "cat-1")})),
                                    "suppliername", "مورد"),
                      "valuediscount", 0);
    const Reply boughtReply = post("/purchase-invoices", bought);
    EXPECT_EQ(boughtReply.status, 201) << boughtReply.body;
    EXPECT_EQ(stockOf("b-1"), 50);
    const Json stored = get("/purchase-invoices").json().at(0);
    EXPECT_EQ(stored["suppliername"], "مورد");
    EXPECT_EQ(stored["valuediscount"], 0);
    EXPECT_EQ(stored["items"].at(0)["categoryid"], "cat-1");
}

// The highest number there may be is taken: later saves and next-number stay within the range
// the client reads, instead of going negative and failing every save after.
TEST_F(HostileRecordsTest, NumberingNeverLeavesItsRange)
{
    const Json nothing = Json::array({saleLine("l-1", "b-1", 0)});
    ASSERT_EQ(post("/sales-invoices", invoice("i-max", 2147483647, nothing)).status, 201);
    const Json next = get("/sales-invoices/next-number").json()["nextNumber"];
    ASSERT_TRUE(next.is_number_integer());
    EXPECT_GE(next.get<std::int64_t>(), 1);
    EXPECT_LE(next.get<std::int64_t>(), 2147483647);
    for (const char *id : {"i-a", "i-b"}) {
        const Reply saved = post("/sales-invoices", invoice(id, nullptr, nothing));
        ASSERT_EQ(saved.status, 201) << saved.body;
        EXPECT_GE(saved.json()["invoiceNumber"].get<std::int64_t>(), 1);
        EXPECT_LT(saved.json()["invoiceNumber"].get<std::int64_t>(), 2147483647);
    }
    EXPECT_EQ(get("/sales-invoices").json().size(), 3u);
}

// A long document whose lines name their books without ids: matched through one index per
// request, and capped in length.
TEST_F(HostileRecordsTest, LongDocumentsAreCappedAndQuick)
{
    Json lines = Json::array();
    for (int i = 0; i < 5000; ++i)
        lines.push_back(Json{{"id", "p-" + std::to_string(i)},
                             {"bookId", nullptr},
                             {"bookName", "عنوان " + std::to_string(i)},
                             {"authorName", ""},
                             {"quantity", 3},
                             {"price", 10.0},
                             {"total", 30.0}});
    const auto started = processorTime();
    ASSERT_EQ(post("/purchase-invoices", invoice("pi-1", 1, lines)).status, 201);
    // The return names the same books by name only: each is found in the index.
    Json back = Json::array();
    for (int i = 0; i < 5000; ++i)
        back.push_back(Json{{"id", "r-" + std::to_string(i)},
                            {"bookName", "عنوان " + std::to_string(i)},
                            {"quantity", 1},
                            {"price", 10.0},
                            {"total", 10.0}});
    ASSERT_EQ(post("/purchase-returns", Json{{"return", {{"id", "pr-1"}, {"returnNumber", 1}}}, {"items", back}})
                  .status,
              201);
    // A scan of the catalogue per line took tens of seconds for such a pair in a release build.
    EXPECT_LT(processorTime() - started, kLongDocumentsTime);
    const Json books = get("/books").json();
    ASSERT_EQ(books.size(), 5001u);
    EXPECT_EQ(books[1]["quantity"], 2);
    EXPECT_EQ(books[5000]["quantity"], 2);

    back.push_back(back[0]);
    const Reply tooLong = post("/purchase-returns", Json{{"return", {{"id", "pr-2"}}}, {"items", back}});
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_NE(tooLong.body.find("5000"), std::string::npos) << tooLong.body;
}
