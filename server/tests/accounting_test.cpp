// Chart of accounts, manual journal entries, counts and period closing.
#include "ledger_support.h"

#include <set>

using namespace ledger_testing;
using testing_server::Reply;

namespace {
// Account::toServerMap of the client.
Json accountMap(const std::string &id, const std::string &code, const std::string &name, Json type,
                Json parentId = nullptr)
{
    const bool top = parentId.is_null();
    return Json{{"id", id},
                {"code", code},
                {"name", name},
                {"type", type},
                {"parentId", parentId},
                {"level", top ? 2 : 3},
                {"isSystemAccount", 0},
                {"hasSubAccounts", top ? 1 : 0},
                {"isActive", 1},
                {"description", ""},
                {"balance", 0.0}};
}

// The accounting store's body of a manual entry: one debit and one credit line.
Json manualEntry(const std::string &id, const std::string &debitAccount, const std::string &creditAccount,
                 double amount, const std::string &date = "2024-05-10 09:30:00.000", const std::string &memo = "")
{
    Json entry{{"id", id},
               {"date", date},
               {"description", "قيد يدوي"},
               {"reference", ""},
               {"referenceType", "manual"},
               {"isPosted", 1},
               {"type", "manual"},
               {"entryNumber", 0}};
    Json items = Json::array({Json{{"id", id + "-d"},
                                   {"accountId", debitAccount},
                                   {"debit", amount},
                                   {"credit", 0},
                                   {"description", memo},
                                   {"statement", ""},
                                   {"identity", ""}},
                              Json{{"id", id + "-c"},
                                   {"accountId", creditAccount},
                                   {"debit", 0},
                                   {"credit", amount},
                                   {"description", ""},
                                   {"statement", ""},
                                   {"identity", ""}}});
    return Json{{"entry", entry}, {"items", items}};
}
} // namespace

class AccountingTest : public LedgerTestBase
{
protected:
    Json account(const std::string &id)
    {
        for (const Json &a : get("/accounts").json())
            if (a["id"] == id) return a;
        return Json();
    }
    Json entry(const std::string &id)
    {
        for (const Json &e : get("/journal-entries").json())
            if (e["id"] == id) return e;
        return Json();
    }
};

TEST_F(AccountingTest, TheSystemChartIsThereWithTheClientsKeys)
{
    const std::map<std::string, std::pair<std::string, std::string>> chart =
        {{"acc_cash", {"1101", "الأصول"}},
         {"acc_bank", {"1102", "الأصول"}},
         {"acc_receivable", {"1103", "الأصول"}},
         {"acc_inventory", {"1104", "الأصول"}},
         {"acc_payable", {"2101", "الخصوم"}},
         {"acc_capital", {"3101", "حقوق الملكية"}},
         {"acc_drawings", {"3102", "حقوق الملكية"}},
         {"acc_sales", {"4101", "الإيرادات"}},
         {"acc_sales_returns", {"4102", "الإيرادات"}},
         {"acc_misc_revenue", {"4201", "الإيرادات"}},
         {"acc_cogs", {"5101", "المصروفات"}},
         {"acc_general_expense", {"6101", "المصروفات"}}};
    const Reply r = get("/accounts");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
    std::set<std::string> seen;
    for (const Json &a : r.json()) {
        const std::string id = a["id"].get<std::string>();
        auto it = chart.find(id);
        if (it == chart.end()) continue;
        seen.insert(id);
        EXPECT_EQ(a["code"], it->second.first) << id;
        EXPECT_EQ(a["type"], it->second.second) << id;
        EXPECT_EQ(a["issystem"], 1) << id;
        EXPECT_TRUE(a.contains("parentid") && a["parentid"].is_null()) << id;
        EXPECT_EQ(a["balance"], 0.0) << id;
        EXPECT_TRUE(a["name"].is_string() && !a["name"].get<std::string>().empty()) << id;
    }
    EXPECT_EQ(seen.size(), chart.size());
}

TEST_F(AccountingTest, AccountsAreAddedImportedAndDeletedWithinTheRules)
{
    // An account as the settings tab writes it, and one as the quick dialog writes it.
    ASSERT_EQ(post("/accounts", accountMap("a-rent", "6102", "الإيجار", "المصروفات")).status, 201);
    ASSERT_EQ(post("/accounts", accountMap("a-sub", "61021", "إيجار المخزن", "المصروفات", "a-rent")).status, 201);
    ASSERT_EQ(post("/accounts", accountMap("a-quick", "", "حساب سريع", "3")).status, 201);
    EXPECT_EQ(account("a-sub")["parentid"], "a-rent");
    EXPECT_EQ(account("a-sub")["issystem"], 0);
    EXPECT_EQ(account("a-quick")["type"], "الإيرادات") << "a digit kind is answered as its label";
    EXPECT_EQ(post("/accounts", accountMap("a-quick2", "", "حساب سريع آخر", 4)).status, 201) << "empty codes repeat";

    struct Refused
    {
        Json body;
        int status;
    };
    const std::vector<Refused> refused = {
        {accountMap("a-rent", "6199", "مكرر", "المصروفات"), 409}, // same id
        {accountMap("a-x", "6102", "كود مكرر", "المصروفات"), 409}, // same code
        {accountMap("acc_x", "6198", "محجوز", "المصروفات"), 400}, // the server's own ids
        {accountMap("client_x", "6197", "محجوز", "الأصول"), 400},
        {accountMap("a-y", "6196", "بلا أب", "المصروفات", "no-such"), 400},
        {accountMap("a-z", "6195", "   ", "المصروفات"), 400},
        {accountMap("a-w", "6194", "نوع", "غير معروف"), 400},
        {accountMap("a-v", "6193", "نوع", 7), 400},
    };
    for (const Refused &r : refused)
        EXPECT_EQ(post("/accounts", r.body).status, r.status) << r.body;

    // The spreadsheet import: a JSON array; duplicates and unreadable rows are skipped.
    auto importRow = [](const std::string &id, const std::string &code, const std::string &name, Json parent) {
        return Json{{"id", id},
                    {"code", code},
                    {"name", name},
                    {"type", "الأصول"},
                    {"parentId", parent},
                    {"balance", 0},
                    {"isSystemAccount", false}};
    };
    const Json rows =
        Json::array({importRow("i-1", "1201", "الأثاث", nullptr), importRow("i-2", "1202", "السيارات", nullptr),
                     importRow("i-3", "1201", "كود مكرر", nullptr), importRow("i-4", "1203", "أب غائب", "gone"),
                     importRow("i-5", "1204", "", nullptr)});
    const Reply imported = post("/accounts/bulk", rows);
    ASSERT_EQ(imported.status, 201) << imported.body;
    EXPECT_EQ(imported.json()["message"], "3 حساب (تم تخطي 2 لتكرار الكود أو نقص البيانات)");
    EXPECT_EQ(account("i-4")["parentid"], nullptr);
    EXPECT_TRUE(account("i-3").is_null());
    // The same import again (its answer lost): the rows stored under their ids count as
    // added, nothing is added twice; a row under a stored id with other content is skipped.
    const std::size_t accounts = get("/accounts").json().size();
    const Reply repeated = post("/accounts/bulk", rows);
    ASSERT_EQ(repeated.status, 201) << repeated.body;
    EXPECT_EQ(repeated.json()["message"], imported.json()["message"]);
    EXPECT_EQ(get("/accounts").json().size(), accounts);
    const Reply changed = post("/accounts/bulk", Json::array({importRow("i-1", "1201", "اسم آخر", nullptr)}));
    EXPECT_EQ(changed.json()["message"], "0 حساب (تم تخطي 1 لتكرار الكود أو نقص البيانات)");
    EXPECT_EQ(account("i-1")["name"], "الأثاث");
    EXPECT_EQ(post("/accounts/bulk", Json{{"rows", rows}}).status, 400);
    EXPECT_EQ(post("/accounts/bulk", Json::array()).json()["message"], "0 حساب");

    // Deleting: refused for system, party, parent and posted accounts.
    ASSERT_EQ(post("/journal-entries", manualEntry("e-1", "a-sub", "acc_cash", 100.0)).status, 201);
    for (const char *id : {"acc_cash", "client_c-1", "supplier_s-1", "a-rent", "a-sub"}) {
        const Reply r = del(std::string("/accounts/") + id);
        EXPECT_EQ(r.status, 409) << id;
        EXPECT_EQ(r.contentType, "text/plain; charset=utf-8");
        EXPECT_FALSE(r.body.empty());
    }
    EXPECT_EQ(del("/accounts/a-quick").status, 200);
    EXPECT_EQ(del("/accounts/a-quick").status, 404);
    EXPECT_TRUE(account("a-quick").is_null());
}

TEST_F(AccountingTest, ManualEntriesAreEditableAndAutomaticOnesAreNot)
{
    Json body = manualEntry("e-1", "acc_general_expense", "acc_cash", 150.0, "2024-05-10 09:30:00.000", "ورق");
    const Reply added = post("/journal-entries", body);
    ASSERT_EQ(added.status, 201) << added.body;

    Json e = entry("e-1");
    ASSERT_TRUE(e.is_object());
    // Manual: no reference type, so that the client's journal offers edit and delete.
    EXPECT_TRUE(e.contains("referenceType") && e["referenceType"].is_null());
    EXPECT_TRUE(e.contains("referenceId") && e["referenceId"].is_null());
    EXPECT_EQ(e["date"], "2024-05-10 09:30:00.000");
    EXPECT_EQ(e["description"], "قيد يدوي");
    ASSERT_EQ(e["items"].size(), 2u);
    EXPECT_EQ(e["items"][0], (Json{{"id", "e-1-d"},
                                   {"entryId", "e-1"},
                                   {"accountId", "acc_general_expense"},
                                   {"debit", 150.0},
                                   {"credit", 0.0},
                                   {"memo", "ورق"}}));
    EXPECT_EQ(e["items"][1]["memo"], nullptr) << "an empty memo is none";
    const auto number = e["entryNumber"];

    // An edit replaces the whole entry; the lines come with new ids.
    body = manualEntry("e-1", "acc_general_expense", "acc_bank", 175.5, "2024-05-11 00:00:00.000");
    body["items"][0]["id"] = "e-1-d2";
    body["items"][1]["id"] = "e-1-c2";
    ASSERT_EQ(put("/journal-entries/e-1", body).status, 200);
    e = entry("e-1");
    EXPECT_EQ(e["date"], "2024-05-11 00:00:00.000");
    EXPECT_EQ(e["entryNumber"], number);
    EXPECT_EQ(e["items"][1]["accountId"], "acc_bank");
    EXPECT_EQ(e["items"][1]["id"], "e-1-c2");
    auto b = balances();
    EXPECT_NEAR(of(b, "acc_bank"), -175.5, 0.001);
    EXPECT_NEAR(of(b, "acc_cash"), 0.0, 0.001);

    // Refused bodies leave the entry as it was.
    struct Refused
    {
        const char *what;
        Json body;
    };
    Json unbalanced = manualEntry("e-2", "acc_cash", "acc_bank", 10.0);
    unbalanced["items"][1]["credit"] = 9.99;
    Json negative = manualEntry("e-2", "acc_cash", "acc_bank", -10.0);
    Json noItems = manualEntry("e-2", "acc_cash", "acc_bank", 10.0);
    noItems.erase("items");
    const std::vector<Refused> refused = {
        {"unbalanced", unbalanced},
        {"negative", negative},
        {"zero", manualEntry("e-2", "acc_cash", "acc_bank", 0.0)},
        {"unknown account", manualEntry("e-2", "acc_cash", "no-such", 10.0)},
        {"bad date", manualEntry("e-2", "acc_cash", "acc_bank", 10.0, "10/05/2024")},
        {"no items", noItems},
    };
    for (const Refused &r : refused) {
        EXPECT_EQ(post("/journal-entries", r.body).status, 400) << r.what;
        EXPECT_EQ(put("/journal-entries/e-1", r.body).status, 400) << r.what;
    }
    EXPECT_EQ(post("/journal-entries", manualEntry("e-1", "acc_cash", "acc_bank", 1.0)).status, 409);
    EXPECT_EQ(put("/journal-entries/e-9", manualEntry("e-9", "acc_cash", "acc_bank", 1.0)).status, 404);
    EXPECT_EQ(entry("e-1")["items"][0]["debit"], 175.5);

    // An automatic entry comes with its code and stays with its document.
    save(kSale, {"inv-1", "c-1", "مكتبة الشروق", 300.0, 3});
    const Json automatic = entriesFor("inv-1");
    ASSERT_EQ(automatic.size(), 1u);
    EXPECT_EQ(automatic[0]["referenceType"], "publishing_invoice");
    const std::string autoId = automatic[0]["id"].get<std::string>();
    EXPECT_EQ(put("/journal-entries/" + autoId, manualEntry(autoId, "acc_cash", "acc_bank", 1.0)).status, 409);
    EXPECT_EQ(del("/journal-entries/" + autoId).status, 409);
    EXPECT_EQ(entriesFor("inv-1"), automatic);
    EXPECT_EQ(get("/journal-entries/counts").json(), (Json{{"total", 2}, {"manual", 1}, {"automated", 1}}));

    EXPECT_EQ(del("/journal-entries/e-1").status, 200);
    EXPECT_TRUE(entry("e-1").is_null());
    EXPECT_EQ(del("/journal-entries/e-1").status, 404);
    EXPECT_EQ(get("/journal-entries/counts").json(), (Json{{"total", 1}, {"manual", 0}, {"automated", 1}}));
    balances();
}

// Closing moves every revenue and expense balance up to the day to capital; a second closing
// of the same day, an earlier day or nothing left to close is refused with {"error": text}.
TEST_F(AccountingTest, PeriodClosingMovesTheProfitToCapitalOnce)
{
    save(kSale, {"inv-1", "c-1", "مكتبة الشروق", 1000.0, 10, false, "bank", "2024-06-10 10:00"});
    save(kSaleReturn, {"ret-1", "c-1", "مكتبة الشروق", 100.0, 1, false, "bank", "2024-06-12 10:00"});
    ASSERT_EQ(post("/journal-entries",
                   manualEntry("e-1", "acc_general_expense", "acc_cash", 120.0, "2024-06-20 00:00:00.000"))
                  .status,
              201);
    ASSERT_EQ(post("/journal-entries",
                   manualEntry("e-2", "acc_cash", "acc_misc_revenue", 50.0, "2024-06-21 00:00:00.000"))
                  .status,
              201);
    // After the closing day: stays open.
    save(kSale, {"inv-2", "c-1", "مكتبة الشروق", 400.0, 4, false, "bank", "2024-07-02 10:00"});

    // Net profit up to June: sales 1000 - returns 100 - cost (500 - 50) + 50 - 120 = 380.
    const Reply closed = post("/journal-entries/finalize", Json{{"date", "2024-06-30"}});
    ASSERT_EQ(closed.status, 200) << closed.body;
    EXPECT_TRUE(closed.json()["message"].is_string());
    auto b = balances();
    EXPECT_NEAR(of(b, "acc_capital"), -380.0, 0.001);
    EXPECT_NEAR(of(b, "acc_sales"), -400.0, 0.001) << "July's sale is not closed";
    EXPECT_NEAR(of(b, "acc_cogs"), 200.0, 0.001);
    for (const char *id : {"acc_sales_returns", "acc_misc_revenue", "acc_general_expense"})
        EXPECT_NEAR(of(b, id), 0.0, 0.001) << id;

    const Json closing = entriesFor("closing_2024-06-30");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0]["referenceType"], "closing");
    EXPECT_EQ(closing[0]["date"], "2024-06-30 23:59:59");
    EXPECT_EQ(del("/journal-entries/" + closing[0]["id"].get<std::string>()).status, 409);

    struct Refusal
    {
        Json body;
        const char *error;
    };
    const std::vector<Refusal> refusals = {
        {Json{{"date", "2024-06-30"}}, "تم إقفال الفترة المالية بهذا التاريخ من قبل"},
        {Json{{"date", "2024-06-15"}}, "لا يمكن الإقفال بتاريخ سابق لآخر إقفال (2024-06-30)"},
        {Json{{"date", "2024-07-01"}}, "لا توجد أرصدة لإقفالها"},
        {Json{{"date", "30/06/2024"}}, "تاريخ الإقفال غير صالح"},
        {Json::object(), "تاريخ الإقفال غير صالح"},
    };
    for (const Refusal &r : refusals) {
        const Reply reply = post("/journal-entries/finalize", r.body);
        EXPECT_EQ(reply.status, 400) << r.body;
        EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(reply.json(), (Json{{"error", r.error}})) << r.body;
    }
    EXPECT_EQ(balances(), b) << "refusals post nothing";

    // A later closing takes what came since.
    ASSERT_EQ(post("/journal-entries/finalize", Json{{"date", "2024-07-31"}}).status, 200);
    b = balances();
    EXPECT_NEAR(of(b, "acc_capital"), -380.0 - 200.0, 0.001);
    for (const char *id : {"acc_sales", "acc_cogs"})
        EXPECT_NEAR(of(b, id), 0.0, 0.001) << id;
    EXPECT_EQ(get("/journal-entries/counts").json()["automated"], 5);
}
