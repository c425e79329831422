// Automatic postings of the stock documents, the parties' sub-accounts, and the ledger made
// for a file written before it existed.
#include "ledger.h"
#include "ledger_support.h"

#include <sqlite3.h>

using namespace ledger_testing;
using testing_server::Reply;

class LedgerTest : public LedgerTestBase
{};

// A run of documents: after every save and delete the trial balance balances, and at the end
// each account holds what the documents say.
TEST_F(LedgerTest, DocumentsPostBalancedEntriesAndTakeThemAlongWhenDeleted)
{
    struct Step
    {
        const DocKind &kind;
        Doc doc;
        std::map<std::string, double> change; // expected change of each account's balance
    };
    const std::vector<Step> steps = {
        {kSale,
         {"inv-1", "c-1", "مكتبة الشروق", 300.0, 3},
         {{"client_c-1", 300}, {"acc_sales", -300}, {"acc_cogs", 150}, {"acc_inventory", -150}}},
        {kSale,
         {"inv-2", "c-1", "مكتبة الشروق", 200.0, 2, true, "bank"},
         {{"acc_bank", 200}, {"acc_sales", -200}, {"acc_cogs", 100}, {"acc_inventory", -100}}},
        {kSaleReturn,
         {"ret-1", "c-1", "مكتبة الشروق", 100.0, 1},
         {{"acc_sales_returns", 100}, {"client_c-1", -100}, {"acc_inventory", 50}, {"acc_cogs", -50}}},
        {kPurchase,
         {"pi-1", "s-1", "مطبعة النور", 1000.0, 20, true, "treasury"},
         {{"acc_inventory", 1000}, {"acc_cash", -1000}}},
        {kPurchaseReturn, {"pr-1", "s-1", "مطبعة النور", 200.0, 4}, {{"supplier_s-1", 200}, {"acc_inventory", -200}}},
        // A cash sale without a client books straight to the cash account.
        {kSale,
         {"inv-3", "", "", 80.0, 1, true, "treasury"},
         {{"acc_cash", 80}, {"acc_sales", -80}, {"acc_cogs", 50}, {"acc_inventory", -50}}},
        // A credit sale without a client stays on the receivables account itself.
        {kSale,
         {"inv-4", "", "", 60.0, 1, false, "bank", "2024-05-01 10:00", 0.0},
         {{"acc_receivable", 60}, {"acc_sales", -60}}},
    };

    std::map<std::string, double> expected;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.doc.id);
        save(step.kind, step.doc);
        for (const auto &[account, change] : step.change)
            expected[account] += change;
        const auto b = balances();
        for (const auto &[account, value] : expected)
            EXPECT_NEAR(of(b, account), value, 0.001) << account;
        for (const auto &[account, value] : b) {
            if (!expected.count(account)) {
                EXPECT_NEAR(value, 0.0, 0.001) << account;
            }
        }
    }

    // Each document has one automatic entry naming it, every line naming the entry.
    const std::map<std::string, std::string> codes = {{"inv-1", "publishing_invoice"}, {"inv-2", "publishing_invoice"},
                                                      {"ret-1", "sales_return"},       {"pi-1", "purchase_invoice"},
                                                      {"pr-1", "purchase_return"},     {"inv-3", "publishing_invoice"},
                                                      {"inv-4", "publishing_invoice"}};
    for (const auto &[id, code] : codes) {
        const Json entries = entriesFor(id);
        ASSERT_EQ(entries.size(), 1u) << id;
        const Json &e = entries[0];
        EXPECT_EQ(e["referenceType"], code);
        EXPECT_EQ(e["date"], "2024-05-01 10:00");
        EXPECT_TRUE(e["description"].is_string());
        for (const Json &line : e["items"]) {
            EXPECT_EQ(line["entryId"], e["id"]);
            EXPECT_TRUE(line["id"].is_string() && line["accountId"].is_string());
        }
    }
    EXPECT_EQ(get("/journal-entries/counts").json(), (Json{{"total", 7}, {"manual", 0}, {"automated", 7}}));

    // The trial balance rows carry the client's keys; a client's account hangs under receivables.
    for (const Json &row : get("/journal-entries/trial-balance").json()) {
        if (row["id"] == "acc_sales") {
            EXPECT_EQ(row["parentid"], "") << "a text even at the top level";
        }
        if (row["id"] == "client_c-1") {
            EXPECT_EQ(row["parentid"], "acc_receivable");
            EXPECT_EQ(row["type"], "الأصول");
            EXPECT_EQ(row["name"], "مكتبة الشروق");
            EXPECT_EQ(row["code"], "11030001");
            EXPECT_EQ(row["debit"], 500.0);
            EXPECT_EQ(row["credit"], 300.0);
        }
    }

    // Deleting takes each document's postings along, step by step.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        SCOPED_TRACE(step->doc.id);
        ASSERT_EQ(del(std::string(step->kind.path) + "/" + step->doc.id).status, 200);
        EXPECT_EQ(entriesFor(step->doc.id), Json::array());
        for (const auto &[account, change] : step->change)
            expected[account] -= change;
        const auto b = balances();
        for (const auto &[account, value] : expected)
            EXPECT_NEAR(of(b, account), value, 0.001) << account;
    }
    EXPECT_EQ(get("/journal-entries/trial-balance").json(), Json::array());
    EXPECT_EQ(get("/journal-entries/counts").json(), (Json{{"total", 0}, {"manual", 0}, {"automated", 0}}));
}

TEST_F(LedgerTest, PartiesHaveSubAccountsKeptInStep)
{
    auto account = [&](const std::string &id) -> Json {
        for (const Json &a : get("/accounts").json())
            if (a["id"] == id) return a;
        return Json();
    };
    const Json c1 = account("client_c-1");
    ASSERT_TRUE(c1.is_object());
    EXPECT_EQ(c1["parentid"], "acc_receivable");
    EXPECT_EQ(c1["name"], "مكتبة الشروق");
    EXPECT_EQ(c1["code"], "11030001");
    EXPECT_EQ(c1["issystem"], 0);
    EXPECT_EQ(account("supplier_s-1")["parentid"], "acc_payable");
    EXPECT_EQ(account("supplier_s-1")["code"], "21010001");

    ASSERT_EQ(post("/clients", testing_server::client("c-2", "دار المعارف")).status, 201);
    EXPECT_EQ(account("client_c-2")["code"], "11030002");

    // A rename follows; a change of side moves an unused account to the other side.
    Json renamed = testing_server::client("c-2", "دار المعارف الجديدة");
    ASSERT_EQ(put("/clients/c-2", renamed).status, 200);
    EXPECT_EQ(account("client_c-2")["name"], "دار المعارف الجديدة");
    renamed["isSupplier"] = 1;
    ASSERT_EQ(put("/clients/c-2", renamed).status, 200);
    EXPECT_TRUE(account("client_c-2").is_null());
    EXPECT_EQ(account("supplier_c-2")["parentid"], "acc_payable");

    // Deleting a party drops its account unless postings use it: the ledger still balances
    // and names the party.
    ASSERT_EQ(del("/clients/c-2").status, 200);
    EXPECT_TRUE(account("supplier_c-2").is_null());
    save(kSale, {"inv-1", "c-1", "مكتبة الشروق", 300.0, 3});
    ASSERT_EQ(del("/clients/c-1").status, 200);
    EXPECT_EQ(account("client_c-1")["name"], "مكتبة الشروق");
    EXPECT_NEAR(of(balances(), "client_c-1"), 300.0, 0.001);

    // A document naming a party that is not on file still balances, on an account made for it.
    save(kPurchase, {"pi-1", "s-9", "مورد قديم", 500.0, 5});
    EXPECT_EQ(account("supplier_s-9")["name"], "مورد قديم");
    EXPECT_NEAR(of(balances(), "supplier_s-9"), -500.0, 0.001);
}

// A file of an older version (no ledger yet) gets the chart, the parties' accounts and the
// postings of the documents it holds.
TEST_F(LedgerTest, AnOlderDatabaseGetsItsLedgerBuilt)
{
    save(kSale, {"inv-1", "c-1", "مكتبة الشروق", 300.0, 3, true, "treasury"});
    save(kPurchase, {"pi-1", "s-1", "مطبعة النور", 1000.0, 20});
    const auto before = balances();
    stopServer();

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir / "main.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(
                  db,
                  (std::string(kDocumentsBeforeEntryIds)
                   + "DROP TABLE house_movements; DROP TABLE bank_movements; DROP TABLE journal_lines;"
                     "DROP TABLE journal_entries; DROP TABLE accounts;"
                     "ALTER TABLE users DROP COLUMN tokens_valid_after; ALTER TABLE users DROP COLUMN kept_token_id;"
                     "DROP INDEX client_movements_date; DROP INDEX clients_flag; ALTER TABLE clients DROP COLUMN flag;"
                     "UPDATE schema_version SET version = 2;")
                      .c_str(),
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    startServer();
    token = login("admin", kAdminPassword);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(get("/accounts").json().size(), 14u) << "the chart and two party accounts";
    const Json house = get("/house-treasury").json();
    ASSERT_EQ(house.size(), 1u);
    EXPECT_EQ(house[0]["id"], "house_inv-1");
}

// The cost of goods a sale posts is quantity times the cost its lines carry: a negative cost
// or one past the amounts the books hold is refused, never posted reversed or wrapped.
TEST_F(LedgerTest, CostsTheBooksCannotHoldAreRefused)
{
    struct Case
    {
        const char *what;
        int quantity;
        double unitCost;
    };
    const Case cases[] = {
        {"10^12 a copy for 10^6 copies", 1000000, 1e12},
        {"10^7 a copy for 10^6 copies", 1000000, 1e7},
        {"a cost of -50", 2, -50.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const DocKind *kind : {&kSale, &kSaleReturn}) {
            const Reply r = post(kind->path, documentBody(*kind, {"d-1", "c-1", "مكتبة الشروق", 1000000.0, c.quantity,
                                                                  false, "bank", "2024-05-01 10:00", c.unitCost}));
            EXPECT_EQ(r.status, 400) << r.body;
        }
    }
    EXPECT_EQ(get("/journal-entries").json(), Json::array());
    for (const auto &[account, value] : balances())
        EXPECT_EQ(value, 0.0) << account;

    // 10^6 a copy for 10^6 copies is the most a sale's goods may cost.
    save(kSale, {"d-2", "c-1", "مكتبة الشروق", 1000000.0, 1000000, false, "bank", "2024-05-01 10:00", 1e6});
    const auto b = balances();
    EXPECT_EQ(of(b, "acc_cogs"), 1e12);
    EXPECT_EQ(of(b, "acc_inventory"), -1e12);
}

// Rounding to piastres never wraps an amount round into one of the other sign: past what
// it can round, an amount is whole already and stays as it is.
TEST(LedgerMoneyTest, AmountsPastTheRoundingsRangeAreNotWrapped)
{
    using pubserver::ledger::money;
    EXPECT_EQ(money(12.344), 12.34);
    EXPECT_EQ(money(-1e12), -1e12);
    EXPECT_EQ(money(9e15), 9e15);
    for (const double amount : {1e17, -1e17, 9.3e16, -9.22e16, 1e300, -1e300})
        EXPECT_EQ(money(amount), amount);
}
