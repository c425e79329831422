// Clearing all data: business records go, accounts, settings, backups and the schedule stay,
// and the backup taken first brings everything back.
#include "server_fixture.h"

#include <set>

using namespace testing_server;
using pubserver::Json;

// The two helpers belong together: what fill() creates has to disappear from the paths that
// businessLists() returns, so a new kind of record needs an entry in both.
class ClearDataTest : public ServerTest
{
protected:
    // One of everything the settings screen lists.
    void fill()
    {
        // The order matters for the stock and the parties: the book and both parties are saved
        // before the documents that refer to them.
        ASSERT_EQ(post("/books/categories", Json{{"id", "cat-1"}, {"name", "روايات"}}).status, 201);
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 10)).status, 201);
        ASSERT_EQ(post("/clients", client("c-1", "عميل")).status, 201);
        ASSERT_EQ(post("/clients", client("s-1", "مورد", true)).status, 201);
        Json invoice{{"id", "si-1"},      {"invoiceNumber", 1}, {"date", "2024-05-01 10:00"},
                     {"clientId", "c-1"}, {"netTotal", 200.0},  {"isCash", 0}};
        // Two copies sold from a stock of 10 leave 8, the quantity looked for after the restore.
        Json line = saleLine("si-1-l1", "b-1", 2);
        line["invoiceId"] = "si-1";
        // A line of no copies, for the documents that need one and move no stock here.
        const Json nothing = saleLine("l-0", "b-1", 0);
        ASSERT_EQ(post("/sales-invoices", Json{{"invoice", invoice}, {"items", Json::array({line})}}).status, 201);
        ASSERT_EQ(post("/sales-returns", Json{{"return", {{"id", "sr-1"}, {"returnNumber", 1}, {"clientId", "c-1"}}},
                                              {"items", Json::array({nothing})}})
                      .status,
                  201);
        ASSERT_EQ(post("/purchase-invoices",
                       Json{{"invoice", {{"id", "pi-1"}, {"invoiceNumber", 1}, {"supplierId", "s-1"}}},
                            {"items", Json::array({nothing})}})
                      .status,
                  201);
        ASSERT_EQ(post("/purchase-returns",
                       Json{{"return", {{"id", "pr-1"}, {"returnNumber", 1}, {"supplierId", "s-1"}}},
                            {"items", Json::array({nothing})}})
                      .status,
                  201);
        // A quotation and a packing list name no party here and add nothing to the party movements
        // counted at the end.
        ASSERT_EQ(post("/quotations",
                       Json{{"quotation", {{"id", "q-1"}, {"quotationNumber", 1}}}, {"items", Json::array({nothing})}})
                      .status,
                  201);
        ASSERT_EQ(post("/packing-lists",
                       Json{{"packing", {{"id", "p-1"}, {"packingNumber", 1}}}, {"items", Json::array({nothing})}})
                      .status,
                  201);
        ASSERT_EQ(post("/employees", Json{{"id", "e-1"}, {"name", "أحمد"}, {"division", "publishing"}}).status, 201);
        // The advance gives the employee a movement of their own, read through a path under the
        // employee. It is not one of the party movements.
        ASSERT_EQ(post("/employees/e-1/transactions",
                       Json{{"id", "t-1"}, {"type", "سلفة"}, {"amount", 100.0}, {"date", "2024-05-01T00:00:00.000"}})
                      .status,
                  201);
        ASSERT_EQ(post("/employees/attendance", Json{{"id", "a-1"},
                                                     {"employeeId", "e-1"},
                                                     {"date", "2024-05-01T00:00:00.000"},
                                                     {"isPresent", 1}})
                      .status,
                  201);
        // Treasury, bank and a manual journal entry.
        ASSERT_EQ(post("/house-treasury", treasuryMovement("h-1", "إيراد", 75.0, "2024-05-02 09:00", "c-1", "عميل"))
                      .status,
                  201);
        // Books on the client as well, and gives the bank statement its single row.
        ASSERT_EQ(post("/house-treasury/bank-transactions", Json{{"id", "bank_1"},
                                                                 {"amount", 500.0},
                                                                 {"statement", "إيداع"},
                                                                 {"description", ""},
                                                                 {"isRevenue", true},
                                                                 {"accountIdentity", "client"},
                                                                 {"date", "2024-05-03 12:00"},
                                                                 {"clientId", "c-1"},
                                                                 {"accountId", nullptr}})
                      .status,
                  201);
        const Json entry{{"id", "j-1"},
                         {"date", "2024-05-10 09:30:00.000"},
                         {"description", "قيد"},
                         {"reference", ""},
                         {"referenceType", "manual"},
                         {"isPosted", 1},
                         {"type", "manual"},
                         {"entryNumber", 0}};
        // Debit and credit are both 10, so the entry balances. It uses two accounts of the chart
        // and no party, which leaves the party movements as they are.
        const Json lines =
            Json::array({Json{{"id", "j-1-d"}, {"accountId", "acc_cash"}, {"debit", 10.0}, {"credit", 0}},
                         Json{{"id", "j-1-c"}, {"accountId", "acc_capital"}, {"debit", 0}, {"credit", 10.0}}});
        ASSERT_EQ(post("/journal-entries", Json{{"entry", entry}, {"items", lines}}).status, 201);
    }

    // The lists the client reads after a clearing, with the resource each one is.
    std::vector<std::string> businessLists() const
    {
        // Paths that must answer with an empty array after a clearing. The bank statement is among
        // them because its account stays: the path still works and merely has no rows.
        return {"/books",
                "/books/categories",
                "/clients",
                "/client-transactions",
                "/sales-invoices",
                "/sales-returns",
                "/purchase-invoices",
                "/purchase-returns",
                "/quotations",
                "/packing-lists",
                "/sales-invoices/public-sales",
                "/employees",
                "/house-treasury",
                "/journal-entries",
                "/journal-entries/account-statement/acc_bank"};
    }
};

TEST_F(ClearDataTest, BusinessRecordsGoAndTheRestStays)
{
    fill();
    // From here on come the things that must survive, set to values of their own so that a reset
    // to defaults would be noticed.
    ASSERT_EQ(post("/users", Json{{"id", "u-1"}, {"username", "sara"}, {"password", "pw"}}).status, 201);
    ASSERT_EQ(put("/settings", Json{{"company_name", "دار النشر"}, {"address", "القاهرة"}}).status, 200);
    ASSERT_EQ(put("/settings/logo", Json{{"logo", "iVBORw0KGgo="}}).status, 200);
    const Json schedule{{"enabled", true}, {"hour", 3}, {"minute", 30}};
    ASSERT_EQ(post("/backup/schedule", schedule).status, 200);
    // Sent with the full path and its own headers because the request has no body. This backup is
    // taken before the clearing, to check that the clearing keeps it.
    const Reply earlier = send("POST", "/api/backup/create-db", std::nullopt,
                               {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}});
    ASSERT_EQ(earlier.status, 200);
    // Copies of the answers from before the clearing; the same requests are compared with them
    // afterwards.
    const Json users = get("/users").json();
    const Json settings = get("/settings").json();
    std::set<std::string> chart; // the accounts that are not a party's
    for (const Json &a : get("/accounts").json())
        if (a["id"].get<std::string>().rfind("client_", 0) != 0
            && a["id"].get<std::string>().rfind("supplier_", 0) != 0)
            chart.insert(a["id"]);
    // Guards the comparison further down: an empty chart, or one without parties' sub-accounts,
    // would let it pass without proving anything.
    ASSERT_TRUE(chart.count("acc_bank"));
    ASSERT_GT(get("/accounts").json().size(), chart.size()) << "the parties have their sub-accounts";

    const Reply cleared = del("/settings/clear-data");
    ASSERT_EQ(cleared.status, 200) << cleared.body;

    for (const std::string &path : businessLists())
        EXPECT_EQ(get(path).json(), Json::array()) << path;
    // The employee is gone too, so the path under it answers 404 and not an empty list.
    EXPECT_EQ(get("/employees/e-1/transactions").status, 404);
    // The chart stays without the parties' sub-accounts; nothing is left on any account.
    std::set<std::string> left;
    for (const Json &a : get("/accounts").json())
        left.insert(a["id"]);
    // Compared as whole sets, which catches both a sub-account left behind and a chart account
    // removed by mistake.
    EXPECT_EQ(left, chart);
    // Debit and credit are checked one by one, since a balance of zero could hide equal amounts
    // left on both sides.
    for (const Json &row : get("/journal-entries/trial-balance").json()) {
        EXPECT_EQ(row["debit"], 0.0) << row.dump();
        EXPECT_EQ(row["credit"], 0.0) << row.dump();
    }
    EXPECT_EQ(get("/journal-entries/counts").json()["total"], 0);
    for (const char *kind : {"/sales-invoices", "/sales-returns", "/purchase-invoices", "/purchase-returns",
                             "/quotations", "/packing-lists"})
        EXPECT_EQ(get(std::string(kind) + "/next-number").json()["nextNumber"], 1) << kind << ": numbering restarts";

    EXPECT_EQ(get("/users").json(), users);
    EXPECT_EQ(get("/settings").json(), settings);
    EXPECT_EQ(get("/settings/logo").json()["logo"], "iVBORw0KGgo=");
    EXPECT_EQ(get("/backup/schedule").json(), schedule);
    // A new login shows that the password still works, which the list of users alone would not
    // tell.
    EXPECT_EQ(loginReply("sara", "pw").status, 200);

    // The backup taken first holds everything that was cleared.
    const Json backups = get("/backup/list").json()["databases"];
    // Two files: the one made by hand above and the one the clearing took by itself. The next
    // check makes sure that the reply names the second, not the first.
    ASSERT_EQ(backups.size(), 2u);
    const std::string taken = cleared.json()["backup"];
    EXPECT_NE(taken, earlier.json()["file"].get<std::string>());
    // Restores by the name in the clearing's own reply, which is how a client would find the right
    // file.
    ASSERT_EQ(post("/backup/restore-db", Json{{"fileName", taken}}).status, 200);
    EXPECT_EQ(get("/books").json().size(), 1u);
    // 10 - 2 = 8, so the backup was taken after the sale and before anything was removed.
    EXPECT_EQ(get("/books").json()[0]["quantity"], 8) << "the stock as it was, sale included";
    EXPECT_EQ(get("/employees/e-1/attendance").json().size(), 1u);
    // The sale, the sales return, the purchase, the purchase return, the treasury movement and the
    // bank deposit make six.
    EXPECT_EQ(get("/client-transactions").json().size(), 6u) << "four documents, the treasury and the bank";
    EXPECT_EQ(get("/house-treasury").json().size(), 1u);
    EXPECT_EQ(get("/journal-entries/account-statement/acc_bank").json().size(), 1u);
    EXPECT_NE(get("/journal-entries/counts").json()["total"], 0);
}
