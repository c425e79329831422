// Chart of accounts, manual journal entries, counts and period closing.
#include "ledger_support.h"
#include "sqlite_connection.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace ledger_testing;
using testing_server::Reply;

namespace {
// Account::toServerMap of the client.
Json accountMap(const std::string &id, const std::string &code, const std::string &name, Json type,
                Json parentId = nullptr)
{
    // The parent alone decides these fields: without one the account is sent as level 2 with
    // sub-accounts, below a parent as level 3 without.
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
    // The line ids come from the entry's id, so "e-1" gets "e-1-d" and "e-1-c". Both lines carry
    // the same amount, which keeps the entry balanced; a test that wants an unbalanced one changes
    // a line afterwards. `memo` goes to the debit line only, and the credit line is sent with an
    // empty description.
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

// A journal entry as the file holds it (kind "manual" or "auto"), written there directly:
// texts and amounts no request lets through, as an older file or an import may hold them.
struct StoredLine
{
    std::string id;
    std::string account;
    double debit = 0.0;
    double credit = 0.0;
    // Unset is stored as NULL and expected back as null; an empty text stored here is expected
    // back as an empty text.
    std::optional<std::string> memo = std::nullopt;
};
struct StoredEntry
{
    // Names the case in a failure's trace; it is not stored.
    const char *what = "";
    std::string id{};
    std::int64_t number = 0;
    std::string date{};
    std::string description{};
    std::optional<std::string> referenceId{};
    std::optional<std::string> referenceType{};
    // Decides the answer's `type`, and whether `referenceType` is shown: any value but "manual" is
    // expected back as "automatic".
    std::string kind = "manual";
    std::optional<std::string> statement{};
    std::optional<std::string> accountIdentity{};
    std::vector<StoredLine> lines{};
};

// Keeps an unset text apart from an empty one: unset gives JSON null, "" stays a string.
Json orNull(const std::optional<std::string> &text)
{
    return text ? Json(*text) : Json();
}

void storeEntry(pubserver::Connection &c, const StoredEntry &e)
{
    c.run("INSERT INTO journal_entries (id, entry_number, date, description, reference_id, reference_type, kind,"
          " statement, account_identity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
          e.id, e.number, e.date, e.description, e.referenceId, e.referenceType, e.kind, e.statement,
          e.accountIdentity);
    // Lines go in after their entry, whose id they carry, and in the vector's order. answerOf
    // lists them in that same order, so the comparison also covers the order of the lines.
    for (const StoredLine &l : e.lines)
        c.run("INSERT INTO journal_lines (id, entry_id, account_id, debit, credit, memo) VALUES (?, ?, ?, ?, ?, ?)",
              l.id, e.id, l.account, l.debit, l.credit, l.memo);
}

// The entry as the single entry's answer gives it (a save's), keys in its order, with bytes
// that are not UTF-8 written as a dump with the replace handler writes them.
Json answerOf(const StoredEntry &e)
{
    // A manual entry hides whatever reference type the file holds, while its reference id is still
    // shown.
    const bool manual = e.kind == "manual";
    Json entry;
    entry["id"] = e.id;
    entry["entryNumber"] = e.number;
    entry["date"] = e.date;
    entry["description"] = e.description;
    entry["referenceId"] = orNull(e.referenceId);
    entry["referenceType"] = manual ? Json() : orNull(e.referenceType);
    entry["type"] = manual ? "manual" : "automatic";
    entry["isPosted"] = 1;
    // These two keys are left out when unset, unlike `referenceId`, which is then null. An empty
    // but stored text still gets its key.
    if (e.statement) entry["statement"] = *e.statement;
    if (e.accountIdentity) entry["accountIdentity"] = *e.accountIdentity;
    entry["items"] = Json::array();
    for (const StoredLine &l : e.lines)
        entry["items"].push_back(Json{{"id", l.id},
                                      {"entryId", e.id},
                                      {"accountId", l.account},
                                      {"debit", l.debit},
                                      {"credit", l.credit},
                                      {"memo", orNull(l.memo)}});
    // Writing and parsing again puts the expected value through the same steps as a reply: bytes
    // that are not UTF-8 become replacement characters, and each amount is read back from its
    // decimal text. With the default strict handler the dump would throw on such bytes.
    return Json::parse(entry.dump(-1, ' ', false, Json::error_handler_t::replace));
}
} // namespace

// Both helpers fetch the whole list anew on each call, so a check sees what the server answers now
// and not an earlier copy. An id that is not listed gives a null value, which the tests use to
// show that something was refused or deleted.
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
        // Accounts outside the twelve expected ones are passed over, so additions to the chart do
        // not fail this test.
        if (it == chart.end()) continue;
        seen.insert(id);
        EXPECT_EQ(a["code"], it->second.first) << id;
        EXPECT_EQ(a["type"], it->second.second) << id;
        EXPECT_EQ(a["issystem"], 1) << id;
        // The key is looked for first, because operator[] on a const object needs the key to be
        // there.
        EXPECT_TRUE(a.contains("parentid") && a["parentid"].is_null()) << id;
        EXPECT_EQ(a["balance"], 0.0) << id;
        EXPECT_TRUE(a["name"].is_string() && !a["name"].get<std::string>().empty()) << id;
    }
    // The loop only checks accounts it meets; comparing the sizes is what catches an expected
    // account that is missing from the answer.
    EXPECT_EQ(seen.size(), chart.size());
}

TEST_F(AccountingTest, AccountsAreAddedImportedAndDeletedWithinTheRules)
{
    // An account as the settings tab writes it, and one as the quick dialog writes it.
    ASSERT_EQ(post("/accounts", accountMap("a-rent", "6102", "الإيجار", "المصروفات")).status, 201);
    // The parent has to be stored first: the refused bodies below include one whose parent is
    // unknown.
    ASSERT_EQ(post("/accounts", accountMap("a-sub", "61021", "إيجار المخزن", "المصروفات", "a-rent")).status, 201);
    // This kind is a digit in a string, the one for "a-quick2" below a plain number; both forms
    // are accepted.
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
    // Each body breaks one rule and has an otherwise unused code, so its status belongs to that
    // rule. The first, for instance, repeats the id "a-rent" but brings the new code 6199. Clashes
    // with stored accounts give 409, unacceptable content gives 400.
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
        // Import rows send the system flag as a boolean and the balance as an integer, and have no
        // level or description, unlike the body of a single account.
        return Json{{"id", id},
                    {"code", code},
                    {"name", name},
                    {"type", "الأصول"},
                    {"parentId", parent},
                    {"balance", 0},
                    {"isSystemAccount", false}};
    };
    // Of the five rows, i-1, i-2 and i-4 are added. i-3 is skipped because i-1, earlier in the
    // same array, already took code 1201, and i-5 because its name is empty. That makes 3 added
    // and 2 skipped.
    const Json rows =
        Json::array({importRow("i-1", "1201", "الأثاث", nullptr), importRow("i-2", "1202", "السيارات", nullptr),
                     importRow("i-3", "1201", "كود مكرر", nullptr), importRow("i-4", "1203", "أب غائب", "gone"),
                     importRow("i-5", "1204", "", nullptr)});
    const Reply imported = post("/accounts/bulk", rows);
    ASSERT_EQ(imported.status, 201) << imported.body;
    EXPECT_EQ(imported.json()["message"], "3 حساب (تم تخطي 2 لتكرار الكود أو نقص البيانات)");
    // A parent that does not exist costs the row only its parent: i-4 is stored at the top level,
    // whereas a single account with an unknown parent is refused.
    EXPECT_EQ(account("i-4")["parentid"], nullptr);
    EXPECT_TRUE(account("i-3").is_null());
    // The same import again (its answer lost): the rows stored under their ids count as
    // added, nothing is added twice; a row under a stored id with other content is skipped.
    const std::size_t accounts = get("/accounts").json().size();
    const Reply repeated = post("/accounts/bulk", rows);
    ASSERT_EQ(repeated.status, 201) << repeated.body;
    EXPECT_EQ(repeated.json()["message"], imported.json()["message"]);
    EXPECT_EQ(get("/accounts").json().size(), accounts);
    // Id and code match the stored i-1 and only the name differs, so the row is neither a repeat
    // nor an update: 0 added, 1 skipped, and the old name stays.
    const Reply changed = post("/accounts/bulk", Json::array({importRow("i-1", "1201", "اسم آخر", nullptr)}));
    EXPECT_EQ(changed.json()["message"], "0 حساب (تم تخطي 1 لتكرار الكود أو نقص البيانات)");
    EXPECT_EQ(account("i-1")["name"], "الأثاث");
    // The body has to be the array itself; the same rows wrapped in an object are refused as a
    // whole.
    EXPECT_EQ(post("/accounts/bulk", Json{{"rows", rows}}).status, 400);
    // An empty import succeeds, and its message leaves out the part about skipped rows.
    EXPECT_EQ(post("/accounts/bulk", Json::array()).json()["message"], "0 حساب");

    // Deleting: refused for system, party, parent and posted accounts.
    ASSERT_EQ(post("/journal-entries", manualEntry("e-1", "a-sub", "acc_cash", 100.0)).status, 201);
    // The client and supplier ids are not added by this test, yet they are refused with 409 and
    // not answered with 404.
    for (const char *id : {"acc_cash", "client_c-1", "supplier_s-1", "a-rent", "a-sub"}) {
        const Reply r = del(std::string("/accounts/") + id);
        EXPECT_EQ(r.status, 409) << id;
        EXPECT_EQ(r.contentType, "text/plain; charset=utf-8");
        EXPECT_FALSE(r.body.empty());
    }
    // This one has no children and no postings, so it can go; the second attempt finds nothing and
    // gives 404.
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
    // Stops here if the entry is missing, since the checks below read its fields.
    ASSERT_TRUE(e.is_object());
    // Manual: no reference type, so that the client's journal offers edit and delete.
    EXPECT_TRUE(e.contains("referenceType") && e["referenceType"].is_null());
    EXPECT_TRUE(e.contains("referenceId") && e["referenceId"].is_null());
    EXPECT_EQ(e["date"], "2024-05-10 09:30:00.000");
    EXPECT_EQ(e["description"], "قيد يدوي");
    ASSERT_EQ(e["items"].size(), 2u);
    // The whole line is compared, so a key added to or dropped from the answer fails here too.
    EXPECT_EQ(e["items"][0], (Json{{"id", "e-1-d"},
                                   {"entryId", "e-1"},
                                   {"accountId", "acc_general_expense"},
                                   {"debit", 150.0},
                                   {"credit", 0.0},
                                   {"memo", "ورق"}}));
    EXPECT_EQ(e["items"][1]["memo"], nullptr) << "an empty memo is none";
    // The bodies send entryNumber 0 both when adding and when editing; this keeps the number
    // answered after the first save, to show that the edit does not change it.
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
    // Balances are debit minus credit, so crediting the bank with 175.5 gives -175.5, and cash is
    // back at 0.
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
    // Debit 10.00 against credit 9.99: a difference of one hundredth is already refused.
    unbalanced["items"][1]["credit"] = 9.99;
    // Both lines carry -10, so the entry balances and only the sign is wrong.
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
    // Every body is tried as a new entry and as an edit of "e-1", since both requests have to
    // apply the same rules.
    for (const Refused &r : refused) {
        EXPECT_EQ(post("/journal-entries", r.body).status, 400) << r.what;
        EXPECT_EQ(put("/journal-entries/e-1", r.body).status, 400) << r.what;
    }
    // From here the bodies are valid and only the id is at fault: one already stored gives 409,
    // one not stored gives 404 on an edit.
    EXPECT_EQ(post("/journal-entries", manualEntry("e-1", "acc_cash", "acc_bank", 1.0)).status, 409);
    EXPECT_EQ(put("/journal-entries/e-9", manualEntry("e-9", "acc_cash", "acc_bank", 1.0)).status, 404);
    // Still the amount of the last accepted edit, so none of the refused requests was written, not
    // even in part.
    EXPECT_EQ(entry("e-1")["items"][0]["debit"], 175.5);

    // An automatic entry comes with its code and stays with its document.
    save(kSale, {"inv-1", "c-1", "مكتبة الشروق", 300.0, 3});
    // Kept whole, to compare with after the refused edit and delete.
    const Json automatic = entriesFor("inv-1");
    ASSERT_EQ(automatic.size(), 1u);
    EXPECT_EQ(automatic[0]["referenceType"], "publishing_invoice");
    const std::string autoId = automatic[0]["id"].get<std::string>();
    // The same kind of body is accepted for a manual entry, so the 409 comes from the entry being
    // automatic.
    EXPECT_EQ(put("/journal-entries/" + autoId, manualEntry(autoId, "acc_cash", "acc_bank", 1.0)).status, 409);
    EXPECT_EQ(del("/journal-entries/" + autoId).status, 409);
    EXPECT_EQ(entriesFor("inv-1"), automatic);
    // The two are "e-1" and the sale's own entry. Once "e-1" is deleted below, the total falls to
    // 1 and the automated count stays.
    EXPECT_EQ(get("/journal-entries/counts").json(), (Json{{"total", 2}, {"manual", 1}, {"automated", 1}}));

    EXPECT_EQ(del("/journal-entries/e-1").status, 200);
    EXPECT_TRUE(entry("e-1").is_null());
    EXPECT_EQ(del("/journal-entries/e-1").status, 404);
    EXPECT_EQ(get("/journal-entries/counts").json(), (Json{{"total", 1}, {"manual", 0}, {"automated", 1}}));
    balances();
}

// The whole journal's list is written without a Json value per entry: every entry comes out
// as its own answer gives it, whatever texts and amounts the file holds.
TEST_F(AccountingTest, TheJournalListGivesEachEntryAsItsOwnAnswerDoes)
{
    using namespace std::string_literals;
    // Saved through the requests: the list gives it as its save answered.
    Json body = manualEntry("e-saved", "acc_general_expense", "acc_cash", 1234.56, "2024-01-01 00:00:00.000",
                            "ورق \"مقوى\"\nسطر\tثان \\ مائل");
    // Quotes, a backslash and a line end in the description, as in the memo above, make the saved
    // entry test escaping as well.
    body["entry"]["description"] = "قيد \"مقتبس\" \\ بخط مائل\r\n";
    body["entry"]["reference"] = "REF-1";
    const Reply saved = post("/journal-entries", body);
    ASSERT_EQ(saved.status, 201) << saved.body;

    // The `s` suffix makes this a std::string, so the zero byte and the text after it belong to
    // the value; a plain C string would end there. JSON requires control characters up to \x1f to
    // be escaped, which is why the text holds both \x01 and \x1f.
    const std::string escapes = "quote \" backslash \\ newline \n tab \t return \r \b\f \x01\x1f\x7f "s + '\0' + " end";
    // The dates rise from the saved entry's 2024-01-01 onwards, and the checks below match entries
    // by position, so a new case has to keep that order. The last number is 2^53 + 1, which a
    // double cannot hold: passing through one would turn 9007199254740993 into 9007199254740992.
    // The amount 0.30000000000000004 needs all its 17 digits, or it would be read back as 0.3.
    const std::vector<StoredEntry> stored = {
        {.what = "manual without a reference",
         .id = "m-1",
         .number = 1,
         .date = "2024-02-01 10:00",
         .description = "قيد يدوي",
         .lines = {{"m-1-d", "acc_cash", 8534.0, 0.0}, {"m-1-c", "acc_bank", 0.0, 8534.0}}},
        {.what = "manual with a reference and a stored type, which is not answered",
         .id = "m-2",
         .number = 2,
         .date = "2024-02-02 10:00",
         .referenceId = "REF-2",
         .referenceType = "publishing_invoice",
         .statement = "",
         .accountIdentity = "",
         .lines = {{"m-2-d", "acc_cash", 0.1, 0.0, ""}, {"m-2-c", "acc_bank", 0.0, 0.1, "ملاحظة"}}},
        {.what = "automatic with its reference, statement and identity",
         .id = "a-1",
         .number = 3,
         .date = "2024-02-03 10:00",
         .description = "فاتورة مبيعات رقم 9",
         .referenceId = "inv-9",
         .referenceType = "publishing_invoice",
         .kind = "auto",
         .statement = "كشف حساب العميل",
         .accountIdentity = "مكتبة الشروق",
         .lines = {{"a-1-d", "acc_receivable", 1234.56, 0.0, "بيع كتب"}, {"a-1-c", "acc_sales", 0.0, 1234.56}}},
        {.what = "automatic without a reference; tiny, huge and negative amounts",
         .id = "a-2",
         .number = 4,
         .date = "2024-02-04 10:00",
         .description = "تسوية",
         .kind = "auto",
         .accountIdentity = "هوية",
         .lines = {{"a-2-1", "acc_cash", 1e-7, 0.0},
                   {"a-2-2", "acc_bank", 1e20, -250.75},
                   {"a-2-3", "acc_capital", -0.0, 999999999999.99},
                   {"a-2-4", "acc_drawings", 0.30000000000000004, 1e-300}}},
        {.what = "escapes in every text",
         .id = "x-\"1\"",
         .number = 5,
         .date = "2024-02-05 10:00",
         .description = escapes,
         .referenceId = "ref \\ \"q\"",
         .referenceType = "type\n",
         .kind = "auto",
         .statement = escapes,
         .accountIdentity = "\t" + escapes,
         .lines = {{"x-line\n", "acc_cash", 10.0, 0.0, escapes}}},
        {.what = "bytes that are not UTF-8",
         .id = "bad-\xFF",
         .number = 6,
         .date = "2024-02-06 10:00 \xC3(",
         .description = "قيد \xD9",
         .referenceId = "\xF4\x90\x80\x80",
         .referenceType = "\xED\xA0\x80",
         .kind = "auto",
         .statement = "\xE0\x80\xAF",
         .accountIdentity = "\xE2\x82",
         .lines = {{"l-\x80", "acc_cash", 5.0, 0.0, "مذكرة \xFE\xFF"}}},
        {.what = "no lines, a number past 2^53",
         .id = "n-1",
         .number = 9007199254740993,
         .date = "2024-02-07 10:00",
         .description = "بلا أسطر"},
    };
    // The entries are written while the server is down, and the inner block closes the connection
    // before the server starts again on the same file.
    stopServer();
    {
        pubserver::Connection c(dataDir / "main.sqlite3");
        for (const StoredEntry &e : stored)
            storeEntry(c, e);
    }
    startServer();
    token = login("admin", kAdminPassword);

    const Reply list = get("/journal-entries");
    ASSERT_EQ(list.status, 200);
    const Json entries = list.json();
    // Has to stop the test on a mismatch, because the loop below indexes the array up to
    // stored.size(). The one extra entry is the saved one.
    ASSERT_EQ(entries.size(), stored.size() + 1) << list.body;
    // The saved entry has the earliest date and comes first, which is why stored entry i is found
    // at i + 1 below.
    EXPECT_EQ(entries[0], saved.json());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i].what);
        const Json &entry = entries[i + 1];
        // Compared in the answer's key order, which the parsed values keep.
        EXPECT_EQ(entry, answerOf(stored[i]));
        // Comparing JSON values treats 10 and 10.0 as equal, so the comparison above would not
        // notice a change of number type. These checks require an integer entry number and amounts
        // written as floating-point numbers, even for whole amounts such as 8534.
        EXPECT_TRUE(entry["entryNumber"].is_number_integer());
        for (const Json &line : entry["items"])
            EXPECT_TRUE(line["debit"].is_number_float() && line["credit"].is_number_float()) << line;
    }
}

// Closing moves every revenue and expense balance up to the day to capital; a second closing
// of the same day, an earlier day or nothing left to close is refused with {"error": text}.
TEST_F(AccountingTest, PeriodClosingMovesTheProfitToCapitalOnce)
{
    // Ten pieces cost 500, so 50 each; the return of one piece below takes 50 off the cost again.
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
    // Stops here on a refusal, as everything below builds on the June closing.
    ASSERT_EQ(closed.status, 200) << closed.body;
    EXPECT_TRUE(closed.json()["message"].is_string());
    auto b = balances();
    // Capital is credited with the profit, so 380 earned shows as -380.
    EXPECT_NEAR(of(b, "acc_capital"), -380.0, 0.001);
    // Only inv-2 is left open: sales of 400 and a cost of 4 pieces at 50, which is 200.
    EXPECT_NEAR(of(b, "acc_sales"), -400.0, 0.001) << "July's sale is not closed";
    EXPECT_NEAR(of(b, "acc_cogs"), 200.0, 0.001);
    for (const char *id : {"acc_sales_returns", "acc_misc_revenue", "acc_general_expense"})
        EXPECT_NEAR(of(b, id), 0.0, 0.001) << id;

    // The closing's reference id is made of "closing_" and its day, which finds the entry without
    // knowing its own id.
    const Json closing = entriesFor("closing_2024-06-30");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0]["referenceType"], "closing");
    // The closing is dated at the last second of its day, behind the entries made during that day.
    EXPECT_EQ(closing[0]["date"], "2024-06-30 23:59:59");
    // A closing counts as an automatic entry, so it cannot be deleted through the journal.
    EXPECT_EQ(del("/journal-entries/" + closing[0]["id"].get<std::string>()).status, 409);

    struct Refusal
    {
        Json body;
        const char *error;
    };
    // The first three are valid days refused because of what is already closed: the same day, an
    // earlier day, and 1 July, when nothing new has come since inv-2 is dated 2 July. The last two
    // have an unreadable day and no day at all, and get the same text.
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
        // Refused closings answer with JSON, unlike a refused account deletion, which answers with
        // plain text.
        EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(reply.json(), (Json{{"error", r.error}})) << r.body;
    }
    // Compares every account's balance with those right after the closing, not only the ones the
    // closing touched.
    EXPECT_EQ(balances(), b) << "refusals post nothing";

    // A later closing takes what came since.
    ASSERT_EQ(post("/journal-entries/finalize", Json{{"date", "2024-07-31"}}).status, 200);
    b = balances();
    // July brings 400 in sales less 200 in cost, so 200 is added to June's 380 and capital stands
    // at -580.
    EXPECT_NEAR(of(b, "acc_capital"), -380.0 - 200.0, 0.001);
    for (const char *id : {"acc_sales", "acc_cogs"})
        EXPECT_NEAR(of(b, id), 0.0, 0.001) << id;
    // Three documents (two sales and a return) and two closings make 5. The two manual entries are
    // not counted, and the refused closings left no entry behind.
    EXPECT_EQ(get("/journal-entries/counts").json()["automated"], 5);
}
