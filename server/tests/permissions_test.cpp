// Server-side permission checks: administrators pass, editors need the key the client's
// screens ask for, user accounts are for administrators only.
#include "server_fixture.h"

#include "permissions.h"

#include <algorithm>

using namespace testing_server;
using pubserver::Json;

namespace {
// One row of the permission table: a request together with the keys that open it. The test sends
// it as it stands, so `path` holds real ids such as b-1, not placeholders.
struct Guarded
{
    const char *method;
    // Given without the "/api" prefix, which `call` puts in front.
    std::string path;
    Json body; // null: none
    std::vector<std::string> keys; // any one of them; none: administrators only
    // When true, a refusal has to be a JSON object with a text under "error"; otherwise the
    // message itself is the plain text body. Rows that leave it out expect plain text.
    bool jsonError = false;
};

// Every key the routes below ask for.
const std::vector<std::string> kKeys = {"add_book",
                                        "edit_book",
                                        "delete_book",
                                        "add_category",
                                        "edit_category",
                                        "edit_prices",
                                        "add_client",
                                        "edit_client",
                                        "delete_client",
                                        "add_supplier",
                                        "edit_supplier",
                                        "delete_supplier",
                                        "edit_invoices",
                                        "delete_invoices",
                                        "view_employees",
                                        "view_settings",
                                        "edit_house_transactions",
                                        "edit_house_transaction",
                                        "delete_house_transaction",
                                        "edit_bank_transactions",
                                        "edit_bank_transaction",
                                        "delete_bank_transaction",
                                        "edit_journal_entry"};

// A house treasury movement of 50 tied to no account or client. Only the id varies: h-1 is saved
// by `seed` for the rows that change and delete it, h-new is what the create row sends.
Json houseMovement(const std::string &id)
{
    return Json{{"id", id},
                {"type", "إيراد"},
                {"amount", 50.0},
                {"date", "2024-05-01 10:00"},
                {"description", ""},
                {"balanceAfter", 0.0},
                {"currencyName", nullptr},
                {"accountId", nullptr},
                {"clientId", nullptr},
                {"clientname", nullptr}};
}

// A bank movement of 70, marked as revenue and tied to no client or account. As with the house
// movements, bank_1 is seeded and bank_new is created by its row.
Json bankMovement(const std::string &id)
{
    return Json{{"id", id},
                {"amount", 70.0},
                {"statement", "إيداع"},
                {"description", ""},
                {"isRevenue", true},
                {"accountIdentity", "misc"},
                {"date", "2024-05-01 12:00"},
                {"clientId", nullptr},
                {"accountId", nullptr}};
}

// A balanced entry: 10 debited to acc_cash and 10 credited to acc_capital. The line ids are built
// from the entry's id, so j-1 gets j-1-d and j-1-c, and the lines of j-new never share an id with
// them.
Json journalEntry(const std::string &id)
{
    return Json{{"entry",
                 {{"id", id},
                  {"date", "2024-05-10 09:30:00.000"},
                  {"description", "قيد"},
                  {"reference", ""},
                  {"referenceType", "manual"},
                  {"isPosted", 1},
                  {"type", "manual"},
                  {"entryNumber", 0}}},
                {"items",
                 Json::array({Json{{"id", id + "-d"}, {"accountId", "acc_cash"}, {"debit", 10.0}, {"credit", 0}},
                              Json{{"id", id + "-c"}, {"accountId", "acc_capital"}, {"debit", 0}, {"credit", 10.0}}})}};
}

// The code is passed apart from the id so that two accounts differ in both: `seed` saves a-1 under
// 6191 while the create row sends a-new under 6190. The name is built from the code.
Json account(const std::string &id, const std::string &code)
{
    return Json{
        {"id", id},      {"code", code},         {"name", "حساب " + code}, {"type", "المصروفات"}, {"parentId", nullptr},
        {"level", 2},    {"isSystemAccount", 0}, {"hasSubAccounts", 0},    {"isActive", 1},       {"description", ""},
        {"balance", 0.0}};
}

// Body of a sales, purchase or quotation document, wrapped under the key its route reads. The id
// joins both arguments: "quotation" and "quotationNumber" give d-quotationquotationNumber. Two
// routes called with the same arguments, such as sales and purchase invoices, therefore send the
// same id.
Json docBody(const char *bodyKey, const char *numberKey)
{
    // One line of nothing: no stock moves, whatever the kind.
    return withTotals(
        Json{{bodyKey, {{"id", std::string("d-") + bodyKey + numberKey}, {numberKey, 1}, {"date", "2024-05-01"}}},
             {"items", Json::array({saleLine("l-1", "b-1", 0)})}});
}

// The table the route test walks from top to bottom against one server. Requests that pass the
// check really run, so a row sees what the rows above it left behind.
const std::vector<Guarded> &guardedRoutes()
{
    // Keep changes of a record above its deletion. The refused delete of s-1, for example, is
    // tried with delete_client granted; were s-1 already gone it would count as a client, that key
    // would be enough and no 403 would come. For the same reason the employee deletion names e-9,
    // which leaves e-1 to the rows below, and the clearing of all data stands after the rows that
    // use seeded records.
    static const std::vector<Guarded> routes = {
        {"POST", "/books", book("b-new", "جديد", 1), {"add_book"}},
        {"PUT", "/books/b-1", book("b-1", "كتاب", 1), {"edit_book"}},
        {"DELETE", "/books/b-1", nullptr, {"delete_book"}},
        {"POST", "/books/categories", Json{{"id", "cat-2"}, {"name", "شعر"}}, {"add_category"}},
        {"PUT", "/books/categories/cat-1", Json{{"name", "روايات"}}, {"edit_category"}},
        {"DELETE", "/books/categories/cat-1", nullptr, {"edit_category"}},
        {"PUT",
         "/books/bulk-update-prices",
         Json{{"method", {"fixed"}},
              {"amount", 1.0},
              {"type", {"increase"}},
              {"categoryId", nullptr},
              {"author", nullptr},
              {"year", nullptr},
              {"publisher", nullptr}},
         {"edit_prices"}},
        {"POST", "/clients", client("c-new", "عميل جديد"), {"add_client"}},
        {"PUT", "/clients/c-1", client("c-1", "عميل"), {"edit_client"}},
        {"DELETE", "/clients/c-1", nullptr, {"delete_client"}},
        {"POST", "/clients", client("s-new", "مورد جديد", true), {"add_supplier"}},
        {"PUT", "/clients/s-1", client("s-1", "مورد", true), {"edit_supplier"}},
        {"DELETE", "/clients/s-1", nullptr, {"delete_supplier"}},
        {"POST", "/sales-invoices", docBody("invoice", "invoiceNumber"), {"edit_invoices"}},
        {"DELETE", "/sales-invoices/x", nullptr, {"delete_invoices"}},
        {"POST", "/quotations", docBody("quotation", "quotationNumber"), {"edit_invoices"}},
        {"PUT", "/quotations/q-1", docBody("quotation", "quotationNumber"), {"edit_invoices"}},
        {"PUT", "/quotations/q-1/convert", nullptr, {"edit_invoices"}},
        {"DELETE", "/quotations/x", nullptr, {"delete_invoices"}},
        {"POST", "/sales-returns", docBody("return", "returnNumber"), {"edit_invoices"}},
        {"DELETE", "/sales-returns/x", nullptr, {"delete_invoices"}},
        {"POST", "/packing-lists", docBody("packing", "packingNumber"), {"edit_invoices"}},
        {"DELETE", "/packing-lists/x", nullptr, {"delete_invoices"}},
        {"POST", "/purchase-invoices", docBody("invoice", "invoiceNumber"), {"edit_invoices"}},
        {"DELETE", "/purchase-invoices/x", nullptr, {"delete_invoices"}},
        {"POST", "/purchase-returns", docBody("return", "returnNumber"), {"edit_invoices"}},
        {"DELETE", "/purchase-returns/x", nullptr, {"delete_invoices"}},
        {"POST", "/house-treasury", houseMovement("h-new"), {"edit_house_transactions"}},
        {"PUT", "/house-treasury/h-1", houseMovement("h-1"), {"edit_house_transaction"}},
        {"DELETE", "/house-treasury/h-1", nullptr, {"delete_house_transaction"}},
        {"POST", "/house-treasury/bank-transactions", bankMovement("bank_new"), {"edit_bank_transactions"}},
        {"PUT", "/house-treasury/bank-transactions/bank_1", bankMovement("bank_1"), {"edit_bank_transaction"}},
        {"DELETE", "/house-treasury/bank-transactions/bank_1", nullptr, {"delete_bank_transaction"}},
        {"POST", "/journal-entries", journalEntry("j-new"), {"edit_journal_entry"}},
        {"PUT", "/journal-entries/j-1", journalEntry("j-1"), {"edit_journal_entry"}},
        {"DELETE", "/journal-entries/j-1", nullptr, {"edit_journal_entry"}},
        {"POST", "/accounts", account("a-new", "6190"), {"view_settings", "edit_journal_entry"}},
        {"POST", "/accounts/bulk", Json::array(), {"view_settings"}},
        {"DELETE", "/accounts/a-1", nullptr, {"view_settings"}},
        {"POST", "/journal-entries/finalize", Json{{"date", "2024-06-30"}}, {"view_settings"}, true},
        {"POST", "/employees", Json{{"id", "e-new"}, {"name", "موظف"}}, {"view_employees"}},
        {"PUT", "/employees/e-1", Json{{"id", "e-1"}, {"name", "موظف"}}, {"view_employees"}},
        {"DELETE", "/employees/e-9", nullptr, {"view_employees"}},
        {"POST",
         "/employees/e-1/transactions",
         Json{{"id", "t-1"}, {"type", "خصم"}, {"amount", 1.0}, {"date", "2024-05-01"}},
         {"view_employees"}},
        {"PUT",
         "/employees/e-1/transactions/t-1",
         Json{{"id", "t-1"}, {"type", "خصم"}, {"amount", 2.0}, {"date", "2024-05-01"}},
         {"view_employees"}},
        {"DELETE", "/employees/e-1/transactions/t-1", nullptr, {"view_employees"}},
        {"POST",
         "/employees/attendance",
         Json{{"id", "a-1"}, {"employeeId", "e-1"}, {"date", "2024-05-01"}},
         {"view_employees"}},
        {"PUT", "/employees/attendance/a-1", Json{{"employeeId", "e-1"}, {"date", "2024-05-01"}}, {"view_employees"}},
        {"PUT", "/settings", Json{{"company_name", "دار"}}, {"view_settings"}},
        {"PUT", "/settings/logo", Json{{"logo", ""}}, {"view_settings"}},
        {"GET", "/settings/config", nullptr, {"view_settings"}},
        {"PUT", "/settings/config", Json{{"username", {"admin"}}, {"password", ""}}, {}, true},
        {"GET", "/backup/list", nullptr, {"view_settings"}},
        {"POST", "/backup/create-db", nullptr, {"view_settings"}},
        {"GET", "/backup/download-db/none.sql", nullptr, {}, true},
        {"POST", "/backup/restore-db", Json{{"fileName", "none.sql"}}, {}, true},
        {"POST", "/backup/restore-db-file", nullptr, {}, true},
        {"DELETE", "/backup/db/none.sql", nullptr, {"view_settings"}},
        {"GET", "/backup/schedule", nullptr, {"view_settings"}},
        {"POST", "/backup/schedule", Json{{"enabled", false}, {"hour", 2}, {"minute", 0}}, {"view_settings"}},
        {"GET", "/backup/full-list", nullptr, {"view_settings"}},
        {"POST", "/backup/full-create", Json{{"backupPath", nullptr}}, {"view_settings"}},
        {"GET", "/backup/full-download/none", nullptr, {}, true},
        {"POST", "/backup/full-restore", Json{{"folderName", "none"}}, {}, true},
        {"POST", "/backup/full-restore-upload", nullptr, {}, true},
        {"DELETE", "/backup/full/none", nullptr, {"view_settings"}},
        {"DELETE", "/settings/clear-data", nullptr, {}, true},
        {"GET", "/users", nullptr, {}},
        {"POST", "/users", Json{{"id", "u-new"}, {"username", {"new"}}, {"password", "pw"}}, {}},
        {"PUT", "/users/u-other", Json{{"id", "u-other"}, {"username", {"other"}}, {"password", ""}}, {}},
        {"DELETE", "/users/u-other", nullptr, {}},
    };
    // Built on the first call and kept for the whole run, so the reference stays valid for the
    // caller's loop.
    return routes;
}
} // namespace

// Holds an administrator and an editor whose keys can be swapped at will. The request helpers sign
// in with whatever `token` holds, so a test picks who is asking by assigning one of the two kept
// tokens to it.
class PermissionsTest : public ServerTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it leaves the administrator's token in `token`, which the two account
        // creations below depend on.
        ServerTest::SetUp();
        adminToken = token;
        ASSERT_EQ(post("/users", Json{{"id", "u-ed"}, {"username", "editor"}, {"password", "pw"}}).status, 201);
        // This account is there for the /users rows to change and delete. They must not touch
        // u-ed, because `grant` rewrites that account before each further row.
        ASSERT_EQ(post("/users", Json{{"id", "u-other"}, {"username", "other"}, {"password", "pw"}}).status, 201);
        // The editor signs in once. Later grants are tested with this same token, so new keys have
        // to count without another login.
        editorToken = login("editor", "pw");
    }

    // Replaces the editor's keys with exactly the ones given; earlier ones are not kept. It leaves
    // the administrator's token in place, so a caller must set `token` to `editorToken` before
    // asking as the editor.
    void grant(const std::vector<std::string> &keys)
    {
        token = adminToken;
        // The keys travel as JSON text inside a string: a single add_book becomes ["add_book"],
        // and an empty list becomes [], an account with no keys at all.
        ASSERT_EQ(put("/users/u-ed", Json{{"id", "u-ed"},
                                          {"username", "editor"},
                                          {"password", ""},
                                          {"role", "editor"},
                                          {"isActive", 1},
                                          {"permissions", Json(keys).dump()}})
                      .status,
                  200);
    }

    // Sends a row's request as whoever `token` belongs to and hands back the raw reply, so that
    // the caller can judge status, content type and body.
    Reply call(const Guarded &route)
    {
        // The two upload routes, restore-db-file and full-restore-upload, take a file and not
        // JSON. They are recognised by a POST to a restore path with a null body; the restores
        // that name a stored backup carry a JSON body and go the ordinary way. The bytes are no
        // valid dump, so even a permitted call has nothing to restore.
        if (route.path.find("restore") != std::string::npos && route.method == std::string("POST")
            && route.body.is_null())
            return send("POST", "/api" + route.path, std::string("not a dump"),
                        {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
        const std::map<std::string, std::string> headers{{"Content-Type", "application/json"},
                                                         {"Authorization", "Bearer " + token}};
        // A null body means the request has none at all. Dumping it would send the four letters
        // "null" instead.
        return send(route.method, "/api" + route.path,
                    route.body.is_null() ? std::optional<std::string>() : route.body.dump(), headers);
    }

    // Records the guarded writes act on.
    void seed()
    {
        // The records are written as the administrator, whatever the test did before. The token
        // stays the administrator's afterwards.
        token = adminToken;
        ASSERT_EQ(post("/books/categories", Json{{"id", "cat-1"}, {"name", "روايات"}}).status, 201);
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 1)).status, 201);
        ASSERT_EQ(post("/clients", client("c-1", "عميل")).status, 201);
        ASSERT_EQ(post("/clients", client("s-1", "مورد", true)).status, 201);
        // Saved under the id `docBody` makes, not under q-1. The rows for q-1 only need an answer
        // other than 401 and 403, so they do not depend on finding it.
        ASSERT_EQ(post("/quotations", docBody("quotation", "quotationNumber")).status, 201);
        ASSERT_EQ(post("/employees", Json{{"id", "e-1"}, {"name", "موظف"}}).status, 201);
        ASSERT_EQ(post("/house-treasury", houseMovement("h-1")).status, 201);
        ASSERT_EQ(post("/house-treasury/bank-transactions", bankMovement("bank_1")).status, 201);
        ASSERT_EQ(post("/journal-entries", journalEntry("j-1")).status, 201);
        ASSERT_EQ(post("/accounts", account("a-1", "6191")).status, 201);
    }

    // Taken from the base fixture at the start, because tests overwrite `token` all the time.
    std::string adminToken;
    std::string editorToken;
};

// Asks each route three ways: as an editor with every key but the right ones, as an editor with
// one right key alone, and as the administrator. The first shows that no other key opens the
// route, the second that each listed key is enough by itself.
TEST_F(PermissionsTest, EachGuardedRouteNeedsItsKey)
{
    seed();
    for (const Guarded &route : guardedRoutes()) {
        SCOPED_TRACE(std::string(route.method) + " " + route.path);
        // Without the key: with every other key there is.
        std::vector<std::string> others;
        // For the creation of accounts, which takes view_settings or edit_journal_entry, this
        // leaves 21 of the 23 keys. For a row without keys it leaves all 23, so even a fully
        // equipped editor must be refused. A new key has to be added to `kKeys`, or it is not
        // tried against the other routes.
        for (const std::string &k : kKeys)
            if (std::find(route.keys.begin(), route.keys.end(), k) == route.keys.end()) others.push_back(k);
        grant(others);
        token = editorToken;
        const Reply refused = call(route);
        EXPECT_EQ(refused.status, 403);
        if (route.jsonError) {
            EXPECT_EQ(refused.contentType, "application/json; charset=utf-8");
            EXPECT_TRUE(refused.json()["error"].is_string());
            // Of the JSON rows only the finalizing of journal entries has a key; its message is
            // checked for being a text, not for its wording.
            if (route.keys.empty()) {
                EXPECT_EQ(refused.json()["error"], "هذه العملية متاحة لمدير النظام فقط");
            }
        } else {
            EXPECT_EQ(refused.contentType, "text/plain; charset=utf-8");
            // The wording tells the two refusals apart: one says that only the administrator may
            // do this, the other that the account lacks the permission.
            EXPECT_EQ(refused.body, route.keys.empty() ? "هذه العملية متاحة لمدير النظام فقط"
                                                       : "ليست لديك صلاحية لتنفيذ هذه العملية");
        }

        // Granting one key at a time proves that the keys are alternatives. Rows for
        // administrators only have none, so the loop does not run for them.
        for (const std::string &k : route.keys) {
            grant({k});
            token = editorToken;
            const Reply allowed = call(route);
            // Only the permission check is under test. A request turned down for another reason,
            // such as an unknown record or an unusable upload, passes here too.
            EXPECT_NE(allowed.status, 403) << k << ": " << allowed.body;
            EXPECT_NE(allowed.status, 401);
        }
        // Repeats the request the editor was just allowed to make, so a create may meet its own
        // record and a delete may find nothing; neither is a 401 or 403. For administrator rows
        // this is the first call that gets through.
        token = adminToken;
        const Reply admin = call(route);
        EXPECT_NE(admin.status, 403) << "administrators pass every check";
        EXPECT_NE(admin.status, 401);
    }
}

TEST_F(PermissionsTest, ReadsNeedOnlyASignedInUser)
{
    seed();
    // With an empty key list, a 200 below can come only from being signed in.
    grant({});
    token = editorToken;
    for (const char *path :
         {"/books", "/books/categories", "/clients?isSupplier=false", "/client-transactions", "/sales-invoices",
          "/quotations/next-number", "/employees?division=publishing", "/employees/e-1/transactions",
          "/employees/e-1/attendance", "/settings", "/settings/logo", "/notes"})
        EXPECT_EQ(get(path).status, 200) << path;
    token.clear();
    // 401 means nobody is signed in, 403 that a known user lacks the right. The same read passed a
    // moment ago with a token.
    EXPECT_EQ(get("/books").status, 401) << "and a token is still needed";
}

// The login configuration names the administrator's account: an account without the settings
// key learns nothing of it, one with the key reads it as the settings screen shows it.
TEST_F(PermissionsTest, TheLoginConfigurationIsReadWithTheSettingsKeyOnly)
{
    grant({});
    token = editorToken;
    const Reply keyless = get("/settings/config");
    EXPECT_EQ(keyless.status, 403);
    // The refusal itself must not give the account name away either.
    EXPECT_EQ(keyless.body.find("admin"), std::string::npos) << keyless.body;
    grant({"view_settings"});
    token = editorToken;
    const Reply permitted = get("/settings/config");
    ASSERT_EQ(permitted.status, 200) << permitted.body;
    // Compares the whole object, so an additional field would fail as well, and the password has
    // to be an empty text. The outer parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_EQ(permitted.json(), (Json{{"username", "admin"}, {"password", ""}}));
}

// Clients and suppliers share the /clients routes, so the key needed depends on the stored record
// and on what the request would turn it into.
TEST_F(PermissionsTest, SupplierKeysFollowTheRecord)
{
    seed();
    token = editorToken;
    // A client turned into a supplier needs both edit keys; a supplier is deleted with the
    // supplier key whatever the path says.
    grant({"edit_client"});
    token = editorToken;
    // Asks to make the client c-1 a supplier with the client key only. The refusal must leave the
    // record alone, since the next request relies on c-1 still being a client.
    EXPECT_EQ(put("/clients/c-1", client("c-1", "عميل", true)).status, 403);
    EXPECT_EQ(put("/clients/c-1", client("c-1", "عميل")).status, 200);
    grant({"edit_client", "edit_supplier"});
    token = editorToken;
    // The same request as the refused one, now with both keys. It really changes c-1, which the
    // deletion below builds on.
    EXPECT_EQ(put("/clients/c-1", client("c-1", "عميل", true)).status, 200);
    grant({"delete_client"});
    token = editorToken;
    EXPECT_EQ(del("/clients/c-1").status, 403) << "c-1 is a supplier now";
    // The client key lets the request past the check, so the missing record is reported as 404 and
    // not hidden behind a 403.
    EXPECT_EQ(del("/clients/c-none").status, 404) << "an unknown record counts as a client";
}

// A route's rule is found whatever its placeholders are called; a write route missing from
// the table is for administrators only, a read is open to every signed-in user.
TEST(PermissionTable, LookupAndDefaults)
{
    using pubserver::Permission;
    using pubserver::permissionFor;
    // Reads the server's table directly, without a running server. The placeholder names are
    // picked here, and only the shape of the path may count.
    const Permission tx = permissionFor("PUT", "/employees/{employee}/transactions/{txId}");
    EXPECT_EQ(tx.kind, Permission::Kind::AnyOf);
    EXPECT_EQ(tx.keys, std::vector<std::string>{"view_employees"});
    EXPECT_EQ(permissionFor("DELETE", "/books/{bookId}").keys, std::vector<std::string>{"delete_book"});
    EXPECT_EQ(permissionFor("POST", "/no-such-route").kind, Permission::Kind::AdminOnly);
    EXPECT_EQ(permissionFor("DELETE", "/no-such-route/{id}").kind, Permission::Kind::AdminOnly);
    EXPECT_EQ(permissionFor("GET", "/no-such-route").kind, Permission::Kind::SignedIn);
    // A rule in the table outweighs the default for reads: the user list stays with administrators
    // although it is a GET.
    EXPECT_EQ(permissionFor("GET", "/users").kind, Permission::Kind::AdminOnly);
    EXPECT_TRUE(permissionFor("POST", "/journal-entries/finalize").jsonError);
}
