// The bank statement: direct bank movements with their codes and party movements, and the
// cash documents paid through the bank.
#include "ledger_support.h"

using namespace ledger_testing;
using testing_server::Reply;

namespace {
// The body the bank screen sends through the business store.
Json bankMovement(const std::string &id, double amount, bool deposit, const std::string &identity,
                  Json clientId = nullptr, Json accountId = nullptr, const std::string &statement = "بيان")
{
    // Party and account default to JSON null and the keys are still sent, so a case can give the
    // identity "client" with no client chosen. isRevenue carries the direction: true is money into
    // the bank. A test that needs a missing or mistyped field builds a good body here first and
    // then spoils that one key.
    return Json{{"id", id},
                {"amount", amount},
                {"statement", statement},
                {"description", ""},
                {"isRevenue", deposit},
                {"accountIdentity", identity},
                {"date", "2024-05-01 12:00"},
                {"clientId", clientId},
                {"accountId", accountId}};
}

// Searches by the lower-case referenceid, the id of the movement or document behind the row. With
// no match the result is a null Json, which the tests read as proof that a row is gone. The first
// match wins, so a duplicate would pass unseen here; the row counts checked in the tests cover
// that.
Json rowOf(const Json &rows, const std::string &referenceId)
{
    for (const Json &row : rows)
        if (row["referenceid"] == referenceId) return row;
    return Json();
}
} // namespace

// The tests count on the parties "c-1" and "s-1" and on accounts such as "acc_bank" being there
// before their first request, with the party names that the expected rows repeat.
class BankTest : public LedgerTestBase
{
protected:
    // A party movement has the same id as the bank movement that booked it, so one id finds both
    // sides. Null means that nothing was booked on a party's statement.
    Json partyMovement(const std::string &id)
    {
        for (const Json &m : get("/client-transactions").json())
            if (m["id"] == id) return m;
        return Json();
    }
};

TEST_F(BankTest, DirectMovementsReachTheStatementWithTheirCodes)
{
    // A chosen expense account, used by bank_6. Without it that movement would name an unknown
    // account, which the refusal test below expects to fail with 400.
    ASSERT_EQ(post("/accounts", Json{{"id", "a-fees"},
                                     {"code", "6103"},
                                     {"name", "مصاريف بنكية"},
                                     {"type", "المصروفات"},
                                     {"parentId", nullptr},
                                     {"balance", 0.0}})
                  .status,
              201);
    struct Case
    {
        // The body is posted as it stands and also read back later: its id, identity, amount and
        // client are the expected values, so they are not repeated in the fields below.
        Json body;
        const char *code;
        double debit; // into the bank
        double credit; // out of the bank
        const char *offsetName; // the other account
        const char *clientName;
        const char *partyType; // movement on the party's statement, nullptr: none
    };
    // Covers both directions for a client and a supplier, then revenue, an expense with and
    // without an account, and a client deposit with no client. The identity and direction together
    // pick the code: "client" gives client_receipt on the way in and client_refund on the way out.
    // The amounts all differ, so a value taken from the wrong row shows up.
    const std::vector<Case> cases = {
        {bankMovement("bank_1", 500.0, true, "client", "c-1"), "client_receipt", 500.0, 0.0, "مكتبة الشروق",
         "مكتبة الشروق", "قبض"},
        {bankMovement("bank_2", 40.0, false, "client", "c-1"), "client_refund", 0.0, 40.0, "مكتبة الشروق",
         "مكتبة الشروق", "صرف"},
        {bankMovement("bank_3", 700.0, false, "supplier", "s-1"), "supplier_payment", 0.0, 700.0, "مطبعة النور",
         "مطبعة النور", "صرف"},
        {bankMovement("bank_4", 60.0, true, "supplier", "s-1"), "supplier_refund", 60.0, 0.0, "مطبعة النور",
         "مطبعة النور", "قبض"},
        {bankMovement("bank_5", 25.0, true, "misc"), "bank_revenue", 25.0, 0.0, "إيرادات متنوعة", "", nullptr},
        {bankMovement("bank_6", 15.0, false, "expense", nullptr, "a-fees"), "bank_expense", 0.0, 15.0, "مصاريف بنكية",
         "", nullptr},
        {bankMovement("bank_7", 10.0, false, "expense"), "bank_expense", 0.0, 10.0, "مصروفات عامة", "", nullptr},
        // A party kind with no party chosen: booked on receivables itself, no party movement.
        {bankMovement("bank_8", 30.0, true, "client"), "client_receipt", 30.0, 0.0, "العملاء", "", nullptr},
    };
    for (const Case &c : cases) {
        // Checked with EXPECT, so one refused movement does not hide the result of the others. The
        // count of rows below then stops the test if any is missing.
        const Reply r = post("/house-treasury/bank-transactions", c.body);
        EXPECT_EQ(r.status, 201) << r.body;
    }

    const Json rows = bankRows();
    ASSERT_EQ(rows.size(), cases.size());
    double balance = 0.0;
    for (const Case &c : cases) {
        const std::string id = c.body["id"].get<std::string>();
        SCOPED_TRACE(id);
        const Json row = rowOf(rows, id);
        // Has to stop the test here: the keyed reads that follow need an object, and rowOf returns
        // null when the id is not on the statement.
        ASSERT_TRUE(row.is_object());
        // The row carries the id under two spellings, referenceid and referenceId, and both are
        // part of what the client receives.
        EXPECT_EQ(row["referenceId"], id);
        EXPECT_EQ(row["referenceType"], c.code);
        EXPECT_EQ(row["date"], "2024-05-01 12:00");
        EXPECT_EQ(row["debit"], c.debit);
        EXPECT_EQ(row["credit"], c.credit);
        EXPECT_EQ(row["offsetAccountName"], c.offsetName);
        EXPECT_EQ(row["clientName"], c.clientName);
        EXPECT_EQ(row["accountIdentity"], c.body["accountIdentity"]);
        EXPECT_EQ(row["statement"], "بيان");
        EXPECT_TRUE(row["entryLabel"].is_string());
        // Adds up the expected bank balance from the table: 500 - 40 - 700 + 60 + 25 - 15 - 10 +
        // 30 = -150. A new case changes this total by itself, but the party balances below are
        // written by hand.
        balance += c.debit - c.credit;

        const Json party = partyMovement(id);
        if (c.partyType) {
            EXPECT_EQ(party["type"], c.partyType);
            EXPECT_EQ(party["amount"], c.body["amount"]);
            // Even though money moved, the party movement is expected with isCash 0.
            EXPECT_EQ(party["isCash"], 0);
            EXPECT_EQ(party["clientId"], c.body["clientId"]);
        } else {
            EXPECT_TRUE(party.is_null());
        }
    }
    auto b = balances();
    EXPECT_NEAR(of(b, "acc_bank"), balance, 0.001);
    // The receipt credits the client with 500 and the refund debits 40, so -500 + 40 = -460. The
    // 30 of bank_8 is not in it, because that deposit named no client.
    EXPECT_NEAR(of(b, "client_c-1"), -460.0, 0.001);
    // The payment debits the supplier with 700 and the refund credits 60, which leaves 640.
    EXPECT_NEAR(of(b, "supplier_s-1"), 640.0, 0.001);
    EXPECT_NEAR(of(b, "a-fees"), 15.0, 0.001);

    // An edit turns the deposit from the client into a withdrawal to the supplier.
    Json edited = bankMovement("bank_1", 80.0, false, "supplier", "s-1", "a-fees", "سداد");
    // The id stays while direction, party, amount and text change, so the old booking has to be
    // replaced and not added to. The body also names "a-fees", to show that a supplier movement
    // leaves that account alone.
    ASSERT_EQ(put("/house-treasury/bank-transactions/bank_1", edited).status, 200);
    const Json row = rowOf(bankRows(), "bank_1");
    EXPECT_EQ(row["referenceType"], "supplier_payment");
    EXPECT_EQ(row["credit"], 80.0);
    EXPECT_EQ(row["statement"], "سداد");
    EXPECT_EQ(partyMovement("bank_1")["clientId"], "s-1");
    EXPECT_EQ(partyMovement("bank_1")["type"], "صرف");
    b = balances();
    // Taking back the deposit of 500 and booking a withdrawal of 80 moves the bank by -580, from
    // -150 to -730.
    EXPECT_NEAR(of(b, "acc_bank"), balance - 580.0, 0.001);
    EXPECT_NEAR(of(b, "a-fees"), 15.0, 0.001) << "the account is ignored for a party";

    ASSERT_EQ(del("/house-treasury/bank-transactions/bank_1").status, 200);
    EXPECT_TRUE(rowOf(bankRows(), "bank_1").is_null());
    EXPECT_TRUE(partyMovement("bank_1").is_null());
    // After the delete, a second delete and an edit must both answer 404. The edit in particular
    // must not bring the movement back.
    EXPECT_EQ(del("/house-treasury/bank-transactions/bank_1").status, 404);
    EXPECT_EQ(put("/house-treasury/bank-transactions/bank_1", edited).status, 404);
    // With bank_1 gone, neither its first 500 nor its later 80 counts: -150 - 500 = -650.
    EXPECT_NEAR(of(balances(), "acc_bank"), balance - 500.0, 0.001);
}

TEST_F(BankTest, MovementsThatCannotBeBookedAreRefused)
{
    // Two copies of a good body with the direction spoiled, once by leaving it out and once by
    // sending the text "true" in place of a boolean. Neither may be read as a deposit or a
    // withdrawal.
    Json noDirection = bankMovement("bank_1", 5.0, true, "misc");
    noDirection.erase("isRevenue");
    Json textDirection = bankMovement("bank_1", 5.0, true, "misc");
    textDirection["isRevenue"] = "true";
    struct Case
    {
        const char *what;
        Json body;
        int status;
    };
    // Each body breaks one rule and is otherwise good, so the 400 can be put down to that rule.
    // "bank_" alone is refused because an id needs something after its prefix.
    const std::vector<Case> cases = {
        {"id without the prefix", bankMovement("b-1", 5.0, true, "misc"), 400},
        {"bare prefix", bankMovement("bank_", 5.0, true, "misc"), 400},
        {"zero amount", bankMovement("bank_1", 0.0, true, "misc"), 400},
        {"no direction", noDirection, 400},
        {"direction as text", textDirection, 400},
        {"unknown identity", bankMovement("bank_1", 5.0, true, "employee"), 400},
        {"unknown account", bankMovement("bank_1", 5.0, false, "expense", nullptr, "no-such"), 400},
    };
    for (const Case &c : cases) {
        const Reply r = post("/house-treasury/bank-transactions", c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        // A refusal answers in plain text, so this checks the type the client has to be ready for,
        // beside the status.
        EXPECT_EQ(r.contentType, "text/plain; charset=utf-8") << c.what;
    }
    // Compared with an empty array and not just by size: a refused movement leaves no row, and a
    // statement without rows is still a list.
    EXPECT_EQ(bankRows(), Json::array());

    // The good body goes in after the refusals under the same id, "bank_1", which also shows that
    // they did not use the id up. The second post then meets a taken id and gets 409.
    ASSERT_EQ(post("/house-treasury/bank-transactions", bankMovement("bank_1", 5.0, true, "misc")).status, 201);
    EXPECT_EQ(post("/house-treasury/bank-transactions", bankMovement("bank_1", 5.0, true, "misc")).status, 409);
    EXPECT_EQ(put("/house-treasury/bank-transactions/bank_1", bankMovement("bank_1", -1.0, true, "misc")).status, 400);
    // Still one row after the duplicate and the refused edit with a negative amount.
    EXPECT_EQ(bankRows().size(), 1u);
    EXPECT_EQ(get("/journal-entries/account-statement/no-such").status, 404);
}

// Cash documents paid through the bank appear on its statement beside the direct movements,
// in date order, locked (their id is the document's).
TEST_F(BankTest, CashDocumentsThroughTheBankAreOnTheStatement)
{
    // Saved first although its date is third, so the order of the statement cannot come from the
    // order of saving. It is also the one document with a foreign currency, 60 beside a total of
    // 3000.
    Doc sale{"inv-1", "c-1", "مكتبة الشروق", 3000.0, 3, true, "bank", "2024-05-03 10:00"};
    sale.currency = "دولار";
    sale.currencyNet = 60.0;
    save(kSale, sale);
    save(kSaleReturn, {"ret-1", "c-1", "مكتبة الشروق", 100.0, 1, true, "bank", "2024-05-04 10:00"});
    save(kPurchase, {"pi-1", "s-1", "مطبعة النور", 1000.0, 10, true, "bank", "2024-05-02 10:00"});
    save(kPurchaseReturn, {"pr-1", "s-1", "مطبعة النور", 200.0, 2, true, "bank", "2024-05-05 10:00"});
    // The next two must stay off the statement: inv-2 is cash but goes through the treasury, and
    // inv-3 names the bank but is not cash. That leaves four documents and one direct movement,
    // five rows.
    save(kSale, {"inv-2", "c-1", "مكتبة الشروق", 500.0, 1, true, "treasury", "2024-05-06 10:00"});
    save(kSale, {"inv-3", "c-1", "مكتبة الشروق", 500.0, 1, false, "bank", "2024-05-06 10:00"});
    Json direct = bankMovement("bank_1", 25.0, true, "misc");
    direct["date"] = "2024-05-01 08:00";
    ASSERT_EQ(post("/house-treasury/bank-transactions", direct).status, 201);

    const Json rows = bankRows();
    ASSERT_EQ(rows.size(), 5u) << rows;
    // The four arrays run in parallel, one place for each row in date order, so a change to one
    // needs the same change in the others. Sales and purchase returns bring money in; their
    // opposites follow: a sale and a purchase return are debits, a purchase and a sales return are
    // credits.
    const char *order[] = {"bank_1", "pi-1", "inv-1", "ret-1", "pr-1"};
    const char *codes[] = {"bank_revenue", "purchase_invoice", "publishing_invoice", "sales_return", "purchase_return"};
    const double debit[] = {25.0, 0.0, 3000.0, 0.0, 200.0};
    const double credit[] = {0.0, 1000.0, 0.0, 100.0, 0.0};
    double balance = 0.0;
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(rows[i]["referenceid"], order[i]);
        EXPECT_EQ(rows[i]["referenceType"], codes[i]);
        EXPECT_EQ(rows[i]["debit"], debit[i]);
        EXPECT_EQ(rows[i]["credit"], credit[i]);
        // Ends at 25 - 1000 + 3000 - 100 + 200 = 2125, which acc_bank has to match.
        balance += debit[i] - credit[i];
    }
    EXPECT_EQ(rows[2]["offsetAccountName"], "مكتبة الشروق");
    EXPECT_EQ(rows[2]["clientName"], "مكتبة الشروق");
    EXPECT_EQ(rows[2]["clientId"], "c-1"); // the party itself, which a shared name does not tell
    EXPECT_EQ(rows[1]["clientId"], "s-1");
    EXPECT_TRUE(rows[0]["clientId"].is_null());
    EXPECT_EQ(rows[2]["accountIdentity"], "client");
    EXPECT_EQ(rows[2]["currencyName"], "دولار");
    EXPECT_EQ(rows[2]["currencyAmount"], 60.0);
    // Asks whether the key exists, because a row without a foreign currency leaves the currency
    // keys out entirely, while a missing client is sent as null.
    EXPECT_FALSE(rows[1].contains("currencyName"));
    EXPECT_EQ(rows[1]["accountIdentity"], "supplier");
    EXPECT_NEAR(of(balances(), "acc_bank"), balance, 0.001);
    // Written as text: exactly what a dump of the rows writes, every key in its place.
    const std::string body = get("/journal-entries/account-statement/acc_bank").body;
    const Json parsed = Json::parse(body);
    // Parsing and dumping again gives the same text only if the server writes the same spacing,
    // number forms and key order as the Json type does.
    EXPECT_EQ(body, parsed.dump());
    std::vector<std::string> keys;
    // Row 2 is the sale in a foreign currency, so its list of keys includes the two currency keys
    // at the end. The order is compared too, which works because this Json type keeps keys as they
    // were written.
    for (const auto &item : parsed.at(2).items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"date", "referenceType", "referenceid", "referenceId", "entryLabel",
                                              "memo", "statement", "accountIdentity", "offsetAccountName", "clientName",
                                              "clientId", "debit", "credit", "currencyName", "currencyAmount"}));

    ASSERT_EQ(del("/sales-invoices/inv-1").status, 200);
    EXPECT_TRUE(rowOf(bankRows(), "inv-1").is_null());
    // Deleting the sale takes its 3000 back out of the bank: 2125 - 3000 = -875.
    EXPECT_NEAR(of(balances(), "acc_bank"), balance - 3000.0, 0.001);
}
