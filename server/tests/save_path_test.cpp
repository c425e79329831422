// What a save reads stays small as the data grows: indexes a save looks up through, and the
// earlier returns of one invoice found without reading every return. The lists ordered by
// date are read through an index in that order, not sorted for each request.
#include "database.h"
#include "schema.h"
#include "server_fixture.h"

#include <sqlite3.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace testing_server;
using pubserver::Json;

namespace {
Json savePathSale(const std::string &id, int quantity)
{
    Json h{{"id", id},
           {"invoiceNumber", 0},
           {"date", "2024-05-01 10:00"},
           {"clientId", "c-1"},
           {"clientName", "مكتبة"},
           {"total", 100.0 * quantity},
           {"cashDiscount", 0.0},
           {"percentageDiscount", 0.0},
           {"netTotal", 100.0 * quantity},
           {"isCash", 0},
           {"paymentSource", "bank"}};
    Json line = saleLine(id + "-l1", "b-1", quantity);
    line["invoiceId"] = id;
    return Json{{"invoice", h}, {"items", Json::array({line})}};
}

Json savePathReturn(const std::string &id, const std::string &invoiceId, int quantity, bool lowerCaseKey = false)
{
    Json h{{"id", id},
           {"returnNumber", 0},
           {"date", "2024-05-02 10:00"},
           {"clientId", "c-1"},
           {"clientName", "مكتبة"},
           {"total", 100.0 * quantity},
           {"cashDiscount", 0.0},
           {"percentageDiscount", 0.0},
           {"netTotal", 100.0 * quantity},
           {"isCash", 0},
           {"paymentSource", "bank"}};
    h[lowerCaseKey ? "originalinvoiceid" : "originalInvoiceId"] = invoiceId;
    Json line = saleLine(id + "-l1", "b-1", quantity);
    line["returnId"] = id;
    return Json{{"return", h}, {"items", Json::array({line})}};
}

// Runs SQL on the stopped server's file; the first column of the last row, "" for none.
std::string savePathSql(const std::filesystem::path &file, const std::string &statements)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string last;
    auto keep = [](void *out, int columns, char **values, char **) {
        *static_cast<std::string *>(out) = columns > 0 && values[0] ? values[0] : "";
        return 0;
    };
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), keep, &last, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return last;
}

// SQLite's plan for a query on the stopped server's file, its steps joined.
std::string queryPlan(const std::filesystem::path &file, const std::string &query)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + query).c_str(), -1, &stmt, nullptr), SQLITE_OK);
    std::string detail;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        detail += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)) + std::string(";");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return detail;
}
} // namespace

class SavePathTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 100)).status, 201);
        ASSERT_EQ(post("/clients", client("c-1", "مكتبة")).status, 201);
    }

    // After an upgrade's rounds: the file counts none of what `countGone` counts, stands at the
    // current version, and the server started on it again keeps its ledger balanced.
    void expectCurrentFileWithout(const std::string &countGone)
    {
        stopServer();
        const auto file = dataDir / "main.sqlite3";
        EXPECT_EQ(savePathSql(file, countGone), "0");
        EXPECT_EQ(savePathSql(file, "SELECT version FROM schema_version"), std::to_string(pubserver::kSchemaVersion));
        startServer();
        token = login("admin", kAdminPassword);
        expectBalancedTrialBalance();
    }
};

TEST_F(SavePathTest, TheHighestEntryNumberIsReadThroughAnIndex)
{
    ASSERT_EQ(post("/sales-invoices", savePathSale("inv-1", 2)).status, 201);
    stopServer();
    const auto file = dataDir / "main.sqlite3";
    EXPECT_EQ(savePathSql(file,
                          "SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'journal_entries_number'"),
              "journal_entries_number");
    const std::string plan = queryPlan(file, "SELECT MAX(entry_number) FROM journal_entries");
    EXPECT_NE(plan.find("journal_entries_number"), std::string::npos) << plan;
}

// Returns of an invoice are counted against it whichever spelling of the key they used, also
// those stored before the server kept the invoice beside them (an upgraded file).
TEST_F(SavePathTest, EarlierReturnsOfAnInvoiceCountAlsoAfterAnUpgrade)
{
    ASSERT_EQ(post("/sales-invoices", savePathSale("inv-1", 5)).status, 201);
    ASSERT_EQ(post("/sales-invoices", savePathSale("inv-2", 5)).status, 201);
    ASSERT_EQ(post("/sales-returns", savePathReturn("r-1", "inv-1", 2)).status, 201);
    ASSERT_EQ(post("/sales-returns", savePathReturn("r-2", "inv-1", 1, true)).status, 201);
    EXPECT_EQ(post("/sales-returns", savePathReturn("r-x", "inv-1", 3)).status, 400) << "2 + 1 of 5 returned";

    stopServer();
    savePathSql(dataDir / "main.sqlite3",
                std::string(kDocumentsBeforeEntryIds) + kLedgerBeforeEntryIds
                    + "DROP INDEX journal_entries_number; UPDATE sales_returns SET source_id = NULL;"
                      "DROP INDEX client_movements_date; DROP INDEX house_movements_date;"
                      "DROP INDEX clients_flag; ALTER TABLE clients DROP COLUMN flag;"
                      "UPDATE schema_version SET version = 4;");
    startServer();
    token = login("admin", kAdminPassword);
    EXPECT_EQ(post("/sales-returns", savePathReturn("r-3", "inv-1", 3)).status, 400) << "still 2 left";
    EXPECT_EQ(post("/sales-returns", savePathReturn("r-4", "inv-2", 5)).status, 201) << "another invoice's own";
    EXPECT_EQ(post("/sales-returns", savePathReturn("r-5", "inv-1", 2)).status, 201);
    EXPECT_EQ(post("/sales-returns", savePathReturn("r-6", "inv-1", 1)).status, 400);
    stopServer();
    EXPECT_EQ(savePathSql(dataDir / "main.sqlite3", "SELECT COUNT(*) FROM sales_returns WHERE source_id = 'inv-1'"),
              "3");
    EXPECT_EQ(savePathSql(dataDir / "main.sqlite3", "SELECT version FROM schema_version"),
              std::to_string(pubserver::kSchemaVersion));
}

// Both date-ordered lists walk an index that holds them in their order, on a new file and on
// one brought up from the version before the indexes; and the order stays: by date, then as
// saved.
TEST_F(SavePathTest, DateOrderedListsAreReadThroughAnIndex)
{
    auto movement = [](const std::string &id, const std::string &date, double amount) {
        return Json{{"id", id}, {"type", "إيراد"}, {"amount", amount}, {"date", date}, {"description", "حركة"}};
    };
    ASSERT_EQ(post("/house-treasury", movement("m-1", "2024-03-01", 10)).status, 201);
    ASSERT_EQ(post("/house-treasury", movement("m-2", "2024-01-01", 20)).status, 201);
    ASSERT_EQ(post("/house-treasury", movement("m-3", "2024-03-01", 30)).status, 201);
    ASSERT_EQ(post("/house-treasury", movement("m-4", "2024-02-01", 40)).status, 201);
    auto order = [&] {
        std::string ids;
        for (const Json &m : get("/house-treasury").json())
            ids += m["id"].get<std::string>() + "=" + m["balanceAfter"].dump() + " ";
        return ids;
    };
    const std::string expected = "m-2=20.0 m-4=60.0 m-1=70.0 m-3=100.0 ";
    EXPECT_EQ(order(), expected);

    const auto file = dataDir / "main.sqlite3";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new file" : "upgraded from version 5");
        stopServer();
        for (const char *table : {"client_movements", "house_movements"}) {
            const std::string plan = queryPlan(file, std::string("SELECT body FROM ") + table + " ORDER BY date, seq");
            EXPECT_NE(plan.find("COVERING INDEX " + std::string(table) + "_date"), std::string::npos) << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        }
        if (round == 0)
            savePathSql(file, std::string(kDocumentsBeforeEntryIds) + kLedgerBeforeEntryIds
                                  + "DROP INDEX client_movements_date; DROP INDEX house_movements_date;"
                                    "DROP INDEX clients_flag; ALTER TABLE clients DROP COLUMN flag;"
                                    "UPDATE schema_version SET version = 5;");
        startServer();
        token = login("admin", kAdminPassword);
        EXPECT_EQ(order(), expected);
    }
}

// The movements a cash document brings (its party's, a return's refund, the treasury's own)
// go with it when it is deleted, found through their ids: on a new file and on one brought up
// from the version that indexed them by source, with documents saved before the upgrade.
TEST_F(SavePathTest, MovementsADocumentBringsGoWithItWithoutAnIndexBySource)
{
    auto cash = [](Json document, const char *header) {
        document[header]["isCash"] = 1;
        document[header]["paymentSource"] = "treasury";
        return document;
    };
    auto ids = [&](const std::string &path) {
        std::set<std::string> out;
        for (const Json &m : get(path).json())
            out.insert(m["id"].get<std::string>());
        return out;
    };
    const auto file = dataDir / "main.sqlite3";
    const std::string sourceIndexes = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                      "('client_movements_source', 'house_movements_source')";
    ASSERT_EQ(post("/sales-invoices", cash(savePathSale("kept", 1), "invoice")).status, 201);
    for (const std::string round : {"new", "old"}) {
        SCOPED_TRACE(round == "new" ? "new file" : "upgraded from version 7");
        const std::string invoice = "inv-" + round;
        const std::string ret = "ret-" + round;
        ASSERT_EQ(post("/sales-invoices", cash(savePathSale(invoice, 3), "invoice")).status, 201);
        ASSERT_EQ(post("/sales-returns", cash(savePathReturn(ret, invoice, 1), "return")).status, 201);
        const std::set<std::string> brought{invoice, ret, ret + "-refund"};
        const std::set<std::string> partiesSaved = ids("/client-transactions");
        const std::set<std::string> houseSaved = ids("/house-treasury");
        for (const std::string &id : brought)
            EXPECT_TRUE(partiesSaved.count(id)) << id;
        EXPECT_TRUE(houseSaved.count("house_" + invoice));
        EXPECT_TRUE(houseSaved.count("house_" + ret));
        stopServer();
        EXPECT_EQ(savePathSql(file, sourceIndexes), "0");
        if (round == "old")
            savePathSql(file, std::string(kDocumentsBeforeEntryIds) + kLedgerBeforeEntryIds
                                  + "CREATE INDEX client_movements_source ON client_movements(source_id);"
                                    "CREATE INDEX house_movements_source ON house_movements(source_id);"
                                    "UPDATE schema_version SET version = 7;");
        startServer();
        token = login("admin", kAdminPassword);
        ASSERT_EQ(del("/sales-returns/" + ret).status, 200);
        ASSERT_EQ(del("/sales-invoices/" + invoice).status, 200);
        const std::set<std::string> parties = ids("/client-transactions");
        const std::set<std::string> house = ids("/house-treasury");
        for (const std::string &id : brought) {
            EXPECT_FALSE(parties.count(id)) << id;
            EXPECT_FALSE(house.count("house_" + id)) << id;
        }
        EXPECT_TRUE(parties.count("kept")) << "another document's movement stays";
        EXPECT_TRUE(house.count("house_kept"));
    }
    expectCurrentFileWithout(sourceIndexes);
}

// A record's journal entry is found through the record's own row: deleting a document or a
// bank movement, or editing a treasury movement, takes its entry along and leaves the others;
// on a new file and on one brought up from the version that indexed the entries by source,
// with records posted before the upgrade.
TEST_F(SavePathTest, EntriesFollowTheirRecordsThroughTheirRows)
{
    // The debit total of each entry that names `reference`.
    auto entries = [&](const std::string &reference) {
        std::vector<double> out;
        for (const Json &e : get("/journal-entries").json()) {
            if (e["referenceId"] != reference) continue;
            double debit = 0.0;
            for (const Json &line : e["items"])
                debit += line["debit"].get<double>();
            out.push_back(debit);
        }
        return out;
    };
    auto treasury = [](const std::string &id, double amount) {
        return treasuryMovement(id, "إيراد", amount, "2024-05-02 09:00", "c-1", "مكتبة");
    };
    auto bank = [](const std::string &id, double amount) {
        return Json{{"id", id},
                    {"amount", amount},
                    {"statement", "بيان"},
                    {"description", ""},
                    {"isRevenue", true},
                    {"accountIdentity", "client"},
                    {"date", "2024-05-01 12:00"},
                    {"clientId", "c-1"},
                    {"accountId", nullptr}};
    };
    const auto file = dataDir / "main.sqlite3";
    const std::string sourceIndex =
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'journal_entries_source'";
    ASSERT_EQ(post("/sales-invoices", savePathSale("kept", 1)).status, 201);
    for (const std::string round : {"new", "old"}) {
        SCOPED_TRACE(round == "new" ? "new file" : "upgraded from version 8");
        const std::string invoice = "inv-" + round, ret = "ret-" + round;
        const std::string income = "h-" + round, deposit = "bank_" + round;
        ASSERT_EQ(post("/sales-invoices", savePathSale(invoice, 3)).status, 201);
        ASSERT_EQ(post("/sales-returns", savePathReturn(ret, invoice, 1)).status, 201);
        ASSERT_EQ(post("/house-treasury", treasury(income, 40.0)).status, 201);
        ASSERT_EQ(post("/house-treasury/bank-transactions", bank(deposit, 70.0)).status, 201);
        for (const std::string &id : {invoice, ret, income, deposit})
            EXPECT_EQ(entries(id).size(), 1u) << id;
        stopServer();
        EXPECT_EQ(savePathSql(file, sourceIndex), "0");
        if (round == "old")
            savePathSql(file, std::string(kDocumentsBeforeEntryIds) + kLedgerBeforeEntryIds
                                  + "UPDATE schema_version SET version = 8;");
        startServer();
        token = login("admin", kAdminPassword);
        ASSERT_EQ(del("/sales-returns/" + ret).status, 200);
        ASSERT_EQ(del("/sales-invoices/" + invoice).status, 200);
        ASSERT_EQ(del("/house-treasury/bank-transactions/" + deposit).status, 200);
        ASSERT_EQ(put("/house-treasury/" + income, treasury(income, 55.0)).status, 200);
        for (const std::string &id : {invoice, ret, deposit})
            EXPECT_EQ(entries(id), std::vector<double>()) << id;
        EXPECT_EQ(entries(income), std::vector<double>{55.0}) << "the edit's entry in place of the first";
        ASSERT_EQ(del("/house-treasury/" + income).status, 200);
        EXPECT_EQ(entries(income), std::vector<double>());
        EXPECT_EQ(entries("kept").size(), 1u) << "another document's entry stays";
    }
    expectCurrentFileWithout(sourceIndex);
}

// Writers wait for each other in the order they came, never in SQLite's busy handler: every
// save of many parallel writers lands, with numbers and journal entries without gaps or
// repeats, and the ledger balanced.
TEST_F(SavePathTest, ParallelWritersAllLandInOrderWithBalancedLedger)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string id = "inv-" + std::to_string(t) + "-" + std::to_string(i);
                if (post("/sales-invoices", savePathSale(id, 1)).status != 201) ++failures[t];
            }
        });
    for (auto &thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);

    std::set<int> numbers;
    for (const Json &d : get("/sales-invoices").json())
        numbers.insert(d["invoiceNumber"].get<int>());
    EXPECT_EQ(numbers.size(), std::size_t(kThreads * kEach));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kThreads * kEach);

    std::set<int> entries;
    for (const Json &e : get("/journal-entries").json())
        entries.insert(e["entryNumber"].get<int>());
    EXPECT_EQ(entries.size(), std::size_t(kThreads * kEach));
    EXPECT_EQ(*entries.rbegin(), kThreads * kEach);

    expectBalancedTrialBalance();
    for (const Json &b : get("/books").json()) {
        if (b["id"] != "b-1") continue;
        EXPECT_EQ(b["quantity"], 100 - kThreads * kEach);
    }
}

// Lists are served from the stored bodies as they are: the same bytes as each record's own
// save answer, however its numbers and texts are written.
TEST_F(SavePathTest, ListAnswersAreTheSavedRecordsByteForByte)
{
    Json tricky = book("b-2", "كتاب \"مقتبس\" \\ وسطر\nجديد", 7, 0.1);
    tricky["cost"] = 1e-7;
    tricky["quantity"] = 2147483647;
    tricky["depositNumber"] = "\u00e9\u2028";
    const Reply saved = post("/books", tricky);
    ASSERT_EQ(saved.status, 201);
    const Reply first = get("/books");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body, Json::parse(first.body).dump()) << "the compact form throughout";
    const Json list = first.json();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].dump(), saved.body);

    std::string expected = "[";
    for (const char *id : {"inv-1", "inv-2", "inv-3"}) {
        Json body = savePathSale(id, 1);
        body["invoice"]["cashDiscount"] = 0.30000000000000004;
        const Reply answer = post("/sales-invoices", body);
        ASSERT_EQ(answer.status, 201);
        expected.insert(1, answer.body + (expected.size() > 1 ? "," : "")); // newest number first
    }
    expected += "]";
    EXPECT_EQ(get("/sales-invoices").body, expected);
    EXPECT_EQ(get("/sales-invoices/public-sales").body, "[]");
}

TEST(WriteQueueTest, WritersTakeTheirTurnInTheOrderTheyCame)
{
    pubserver::WriteQueue queue;
    queue.enter();
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> writers;
    for (int i = 0; i < 5; ++i) {
        writers.emplace_back([&, i] {
            queue.enter();
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            queue.leave();
        });
        // The next one comes only once this one waits.
        while (queue.waiting() < std::size_t(i + 1))
            std::this_thread::yield();
    }
    queue.leave();
    for (auto &w : writers)
        w.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A statement is prepared once per connection and kept; the same text asked again while
// the first is still stepping gets one of its own.
TEST(StatementCacheTest, NestedUseOfOneTextAndReuseAfterwards)
{
    const auto dir = makeTempDir();
    pubserver::Connection c(dir / "cache.sqlite3");
    c.exec("CREATE TABLE t (n INTEGER);");
    for (int i = 1; i <= 3; ++i)
        c.run("INSERT INTO t (n) VALUES (?)", i);
    const std::string text = "SELECT n FROM t WHERE n >= ? ORDER BY n";
    int pairs = 0;
    auto outer = c.query(text, 1);
    while (outer.step()) {
        auto inner = c.query(text, outer.integer(0));
        while (inner.step())
            ++pairs;
    }
    EXPECT_EQ(pairs, 3 + 2 + 1);
    // Reused with fresh bindings, from the first row again.
    for (int round = 0; round < 3; ++round) {
        auto again = c.query(text, 3);
        ASSERT_TRUE(again.step());
        EXPECT_EQ(again.integer(0), 3);
        EXPECT_FALSE(again.step());
    }
    std::filesystem::remove_all(dir);
}
