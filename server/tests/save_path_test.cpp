// What a save reads stays small as the data grows: indexes a save looks up through, and the
// earlier returns of one invoice found without reading every return.
#include "server_fixture.h"

#include <sqlite3.h>

#include <string>

using namespace testing_server;
using pubserver::Json;

namespace {
Json saleBody(const std::string &id, int quantity)
{
    Json h{{"id", id},           {"invoiceNumber", 0},      {"date", "2024-05-01 10:00"}, {"clientId", "c-1"},
           {"clientName", "مكتبة"}, {"total", 100.0 * quantity}, {"cashDiscount", 0.0},   {"percentageDiscount", 0.0},
           {"netTotal", 100.0 * quantity}, {"isCash", 0},   {"paymentSource", "bank"}};
    Json line = saleLine(id + "-l1", "b-1", quantity);
    line["invoiceId"] = id;
    return Json{{"invoice", h}, {"items", Json::array({line})}};
}

Json returnBody(const std::string &id, const std::string &invoiceId, int quantity, bool lowerCaseKey = false)
{
    Json h{{"id", id},           {"returnNumber", 0},       {"date", "2024-05-02 10:00"}, {"clientId", "c-1"},
           {"clientName", "مكتبة"}, {"total", 100.0 * quantity}, {"cashDiscount", 0.0},   {"percentageDiscount", 0.0},
           {"netTotal", 100.0 * quantity}, {"isCash", 0},   {"paymentSource", "bank"}};
    h[lowerCaseKey ? "originalinvoiceid" : "originalInvoiceId"] = invoiceId;
    Json line = saleLine(id + "-l1", "b-1", quantity);
    line["returnId"] = id;
    return Json{{"return", h}, {"items", Json::array({line})}};
}

// Runs SQL on the stopped server's file; the first column of the last row, "" for none.
std::string sql(const std::filesystem::path &file, const std::string &statements)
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
};

TEST_F(SavePathTest, TheHighestEntryNumberIsReadThroughAnIndex)
{
    ASSERT_EQ(post("/sales-invoices", saleBody("inv-1", 2)).status, 201);
    stopServer();
    const auto file = dataDir / "main.sqlite3";
    EXPECT_EQ(sql(file, "SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'journal_entries_number'"),
              "journal_entries_number");
    const std::string plan = [&] {
        sqlite3 *db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "EXPLAIN QUERY PLAN SELECT MAX(entry_number) FROM journal_entries", -1, &stmt, nullptr);
        std::string detail;
        while (sqlite3_step(stmt) == SQLITE_ROW) detail += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return detail;
    }();
    EXPECT_NE(plan.find("journal_entries_number"), std::string::npos) << plan;
}

// Returns of an invoice are counted against it whichever spelling of the key they used, also
// those stored before the server kept the invoice beside them (an upgraded file).
TEST_F(SavePathTest, EarlierReturnsOfAnInvoiceCountAlsoAfterAnUpgrade)
{
    ASSERT_EQ(post("/sales-invoices", saleBody("inv-1", 5)).status, 201);
    ASSERT_EQ(post("/sales-invoices", saleBody("inv-2", 5)).status, 201);
    ASSERT_EQ(post("/sales-returns", returnBody("r-1", "inv-1", 2)).status, 201);
    ASSERT_EQ(post("/sales-returns", returnBody("r-2", "inv-1", 1, true)).status, 201);
    EXPECT_EQ(post("/sales-returns", returnBody("r-x", "inv-1", 3)).status, 400) << "2 + 1 of 5 returned";

    stopServer();
    sql(dataDir / "main.sqlite3", "DROP INDEX journal_entries_number; UPDATE sales_returns SET source_id = NULL;"
                                  "UPDATE schema_version SET version = 4;");
    startServer();
    token = login("admin", kAdminPassword);
    EXPECT_EQ(post("/sales-returns", returnBody("r-3", "inv-1", 3)).status, 400) << "still 2 left";
    EXPECT_EQ(post("/sales-returns", returnBody("r-4", "inv-2", 5)).status, 201) << "another invoice's own";
    EXPECT_EQ(post("/sales-returns", returnBody("r-5", "inv-1", 2)).status, 201);
    EXPECT_EQ(post("/sales-returns", returnBody("r-6", "inv-1", 1)).status, 400);
    stopServer();
    EXPECT_EQ(sql(dataDir / "main.sqlite3", "SELECT COUNT(*) FROM sales_returns WHERE source_id = 'inv-1'"), "3");
    EXPECT_EQ(sql(dataDir / "main.sqlite3", "SELECT version FROM schema_version"), "5");
}
