// Lists asked for again with the validator of the answer the client holds: "not modified"
// while nothing the answer is read from changed, a full answer with a new validator after any
// write that changes it (a write to another table whose figures the list shows included), a
// clearing and a restore, and never another account's or another run's validator.
#include "server_fixture.h"

#include <functional>

using namespace testing_server;
using pubserver::Json;

// Each test holds the validator of an earlier answer, lets something change and asks again: 304
// means the held answer still stands, 200 means a full answer came back. The set-up stores a few
// linked rows through the API, so the lists have content and the writes in the tests have known
// ids to refer to. `getIf` carries out the conditional reads and takes `token` afresh on each
// call, so a test changes accounts by assigning `token`.
class ListValidatorsTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // These ids are relied on later: `cat-1` and `c-1` are renamed, `b-1` is sold. A failed
        // ASSERT here keeps the test body from running on half the data.
        ASSERT_EQ(post("/books/categories", Json{{"id", "cat-1"}, {"name", "روايات"}}).status, 201);
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 10)).status, 201);
        ASSERT_EQ(post("/clients", client("c-1", "مكتبة الشروق")).status, 201);
        ASSERT_EQ(post("/clients", client("s-1", "مطبعة النور", true)).status, 201);
        // The bank account's statement names the party of each movement.
        const Reply bank = post("/house-treasury/bank-transactions", bankReceipt("bank_1", "c-1"));
        ASSERT_EQ(bank.status, 201) << bank.body;
    }

    // Only the id and the party vary, so the set-up's `bank_1` and the later `bank_2` are
    // otherwise equal receipts.
    static Json bankReceipt(const std::string &id, const std::string &clientId)
    {
        return Json{{"id", id},
                    {"amount", 100.0},
                    {"statement", "بيان"},
                    {"description", ""},
                    {"isRevenue", true},
                    {"accountIdentity", "client"},
                    {"date", "2024-05-01 12:00"},
                    {"clientId", clientId},
                    {"accountId", nullptr}};
    }

    // `id` must be new on each call, because the line's id is built from it: `si-1` gives
    // `si-1-l1`. A failed ASSERT returns from this helper only; the calling test goes on.
    void saleOf(const std::string &id, int number)
    {
        Json invoice{{"id", id},
                     {"invoiceNumber", number},
                     {"date", "2024-05-01 10:00"},
                     {"clientId", "c-1"},
                     {"isCash", 0}};
        Json line = saleLine(id + "-l1", "b-1", 2);
        // `saleLine` is not given the invoice's id, so the link between line and invoice is set
        // here.
        line["invoiceId"] = id;
        const Reply saved =
            post("/sales-invoices", withTotals(Json{{"invoice", invoice}, {"items", Json::array({line})}}));
        ASSERT_EQ(saved.status, 201) << saved.body;
    }

    // The list with If-None-Match: `tag` (none when empty).
    Reply getIf(const std::string &path, const std::string &tag)
    {
        // `path` comes without the `/api` prefix but may carry a query string, which is part of
        // what is asked for.
        std::map<std::string, std::string> headers{{"Authorization", "Bearer " + token}};
        if (!tag.empty()) headers.emplace("If-None-Match", tag);
        return send("GET", "/api" + path, std::nullopt, headers);
    }
};

TEST_F(ListValidatorsTest, AnUnchangedListIsNotSentAgainAndEachChangeGivesANewValidator)
{
    struct Case
    {
        const char *name;
        std::string list;
        std::function<void()> write;
    };
    // Shared by reference among the sale cases, which thus create `si-1`, `si-2` and `si-3`
    // without a clash of ids or invoice numbers.
    int numbers = 0;
    const auto nextSale = [&] {
        ++numbers;
        saleOf("si-" + std::to_string(numbers), numbers);
    };
    // The cases run in this order on the same data. Deleting `si-1` works only because an earlier
    // case has saved it, so moving or removing a sale case can break a later one.
    const std::vector<Case> cases{
        {"a book added", "/books", [&] { ASSERT_EQ(post("/books", book("b-2", "كتاب آخر", 3)).status, 201); }},
        {"a sale changes the stock", "/books", [&] { nextSale(); }},
        {"a category renamed", "/books/categories",
         [&] {
             // ASSERT leaves only the lambda. The loop still goes on to its checks, where a write
             // that changed nothing shows up as a 304 instead of a 200.
             ASSERT_EQ(put("/books/categories/cat-1", Json{{"name", "شعر"}}).status, 200);
         }},
        {"a client edited", "/clients?isSupplier=false",
         [&] { ASSERT_EQ(put("/clients/c-1", client("c-1", "مكتبة الشروق الجديدة")).status, 200); }},
        {"a supplier added", "/clients?isSupplier=true",
         [&] { ASSERT_EQ(post("/clients", client("s-2", "مطبعة أخرى", true)).status, 201); }},
        {"a sale moves the client's balance", "/client-transactions", [&] { nextSale(); }},
        {"a sale saved", "/sales-invoices", [&] { nextSale(); }},
        {"a sale deleted", "/sales-invoices", [&] { ASSERT_EQ(del("/sales-invoices/si-1").status, 200); }},
        {"a treasury movement", "/house-treasury",
         [&] {
             ASSERT_EQ(post("/house-treasury", treasuryMovement("h-1", "إيراد", 50.0, "2024-05-02 09:00")).status, 201);
         }},
        {"a party's sub-account", "/accounts",
         [&] { ASSERT_EQ(post("/clients", client("c-3", "عميل جديد")).status, 201); }},
        {"a treasury movement's entry", "/journal-entries",
         [&] {
             ASSERT_EQ(post("/house-treasury", treasuryMovement("h-2", "مصاريف", 20.0, "2024-05-03 09:00")).status,
                       201);
         }},
        {"a bank movement", "/journal-entries/account-statement/acc_bank",
         [&] { ASSERT_EQ(post("/house-treasury/bank-transactions", bankReceipt("bank_2", "c-1")).status, 201); }},
        // Only the parties' table is written: the statement shows the party's name as it is now.
        {"the party of a bank movement renamed", "/journal-entries/account-statement/acc_bank",
         [&] { ASSERT_EQ(put("/clients/c-1", client("c-1", "دار الشروق")).status, 200); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, since earlier ones have altered the same lists: the stock case
        // starts from a `/books` that already holds `b-2`.
        const Reply first = getIf(c.list, "");
        ASSERT_EQ(first.status, 200) << first.body;
        // With an empty tag `getIf` would send no If-None-Match, and the reads below would no
        // longer be conditional.
        ASSERT_FALSE(first.etag.empty());
        const Reply again = getIf(c.list, first.etag);
        EXPECT_EQ(again.status, 304);
        EXPECT_EQ(again.body, "");
        EXPECT_EQ(again.etag, first.etag);

        c.write();
        const Reply changed = getIf(c.list, first.etag);
        // Must stop here on a 304: its body is empty, and the comparisons below parse the body.
        ASSERT_EQ(changed.status, 200);
        EXPECT_NE(changed.etag, first.etag);
        EXPECT_NE(changed.json(), first.json()) << "the write changes what the list holds";
        // The full answer to a stale validator must equal the one given when no validator is sent.
        EXPECT_EQ(changed.json(), getIf(c.list, "").json());
        EXPECT_EQ(getIf(c.list, changed.etag).status, 304);
        // A list of several validators matches by any of them.
        EXPECT_EQ(getIf(c.list, first.etag + ", " + changed.etag).status, 304);
    }
}

// The counterpart of the test above: validators must not be so broad that any write at all
// discards them. Both tags are taken before the category is added and must still match after it.
TEST_F(ListValidatorsTest, AWriteToAnotherListLeavesAListNotModified)
{
    const Reply books = getIf("/books", "");
    const Reply treasury = getIf("/house-treasury", "");
    ASSERT_EQ(post("/books/categories", Json{{"id", "cat-2"}, {"name", "شعر"}}).status, 201);
    EXPECT_EQ(getIf("/books", books.etag).status, 304);
    EXPECT_EQ(getIf("/house-treasury", treasury.etag).status, 304);
}

TEST_F(ListValidatorsTest, AClearingAndARestoreChangeEveryList)
{
    // Gives the sales list a row, which the set-up does not.
    saleOf("si-1", 1);
    const std::vector<std::string> lists{"/books",
                                         "/books/categories",
                                         "/clients?isSupplier=false",
                                         "/client-transactions",
                                         "/sales-invoices",
                                         "/house-treasury",
                                         "/accounts",
                                         "/journal-entries",
                                         "/journal-entries/account-statement/acc_bank"};
    std::map<std::string, std::string> before;
    for (const std::string &list : lists)
        before[list] = getIf(list, "").etag;
    const Reply cleared = del("/settings/clear-data");
    ASSERT_EQ(cleared.status, 200) << cleared.body;
    std::map<std::string, std::string> afterClearing;
    for (const std::string &list : lists) {
        // Asks with the tag from before the clearing; the new tag is kept for the same check after
        // the restore.
        const Reply r = getIf(list, before[list]);
        EXPECT_EQ(r.status, 200) << list;
        afterClearing[list] = r.etag;
    }
    // The answer to the clearing names the backup file, which the restore then takes as its
    // `fileName`.
    const std::string backup = cleared.json()["backup"];
    ASSERT_EQ(post("/backup/restore-db", Json{{"fileName", backup}}).status, 200);
    // The tags tried here describe the cleared state, so a 304 would leave a client showing
    // cleared lists after the data has come back.
    for (const std::string &list : lists)
        EXPECT_EQ(getIf(list, afterClearing[list]).status, 200) << list;
}

// The query string must count in the validator: the clients' tag is tried on the suppliers and on
// the unfiltered list, and both must answer in full.
TEST_F(ListValidatorsTest, AnotherListOfTheSameTableNeverMatches)
{
    const Reply clients = getIf("/clients?isSupplier=false", "");
    const Reply suppliers = getIf("/clients?isSupplier=true", "");
    EXPECT_NE(clients.etag, suppliers.etag);
    EXPECT_EQ(getIf("/clients?isSupplier=true", clients.etag).status, 200);
    EXPECT_EQ(getIf("/clients", clients.etag).status, 200);
}

TEST_F(ListValidatorsTest, AnotherAccountOrAnotherRunOfTheServerNeverMatches)
{
    const Reply admins = getIf("/books", "");
    ASSERT_EQ(admins.status, 200);
    // The second account has the admin role too, so the two tags must differ by account even where
    // the role is the same.
    Json other{{"id", "u-1"},     {"username", "sara"}, {"password", "pw-123"}, {"displayName", "سارة"},
               {"role", "admin"}, {"isActive", 1},      {"permissions", "[]"}};
    ASSERT_EQ(post("/users", other).status, 201);
    const std::string adminToken = token;
    // From here on `getIf` speaks for the second account; the first token is kept so the test can
    // switch back.
    token = login("sara", "pw-123");
    const Reply saras = getIf("/books", admins.etag);
    EXPECT_EQ(saras.status, 200);
    EXPECT_NE(saras.etag, admins.etag);
    // The account's own validator does match, so the 200 above comes from whose tag it was.
    EXPECT_EQ(getIf("/books", saras.etag).status, 304);

    // The same file served again: the versions begin anew, the validators do not match.
    token = adminToken;
    // Read again as the admin right before the stop. After the restart the same account logs in
    // and no book has been written, which leaves the new run as the difference.
    const std::string held = getIf("/books", "").etag;
    stopServer();
    startServer();
    token = login("admin", kAdminPassword);
    EXPECT_EQ(getIf("/books", held).status, 200);
}
