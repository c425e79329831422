// The house treasury: manual movements with their postings and party movements, running
// balances, and the locked "house_" movements of cash documents.
#include "ledger_support.h"

using namespace ledger_testing;
using testing_server::Reply;
using testing_server::treasuryMovement;

class TreasuryTest : public LedgerTestBase
{
protected:
    // A treasury movement and the record in its party's statement share one id, so the id of the
    // first finds the second. The result is a null Json when there is no such record, which is how
    // the tests check that none was made or that it is gone.
    Json partyMovement(const std::string &id)
    {
        for (const Json &m : get("/client-transactions").json())
            if (m["id"] == id) return m;
        return Json();
    }
};

TEST_F(TreasuryTest, ManualMovementsArePostedWithTheirParties)
{
    // The account has to exist before the rent movement names it, because an unknown account is
    // refused with 400.
    ASSERT_EQ(post("/accounts", Json{{"id", "a-rent"},
                                     {"code", "6102"},
                                     {"name", "الإيجار"},
                                     {"type", "المصروفات"},
                                     {"parentId", nullptr},
                                     {"balance", 0.0}})
                  .status,
              201);
    // One movement of each kind: plain income, an expense paid to a client, an expense on a chosen
    // account and income from a supplier. The arguments after the date are the party's id, its
    // name and the account.
    const Json income = treasuryMovement("h-1", "إيراد", 500.0, "2024-05-01 09:00");
    const Json toClient = treasuryMovement("h-2", "مصاريف", 300.0, "2024-05-02 09:00", "c-1", "مكتبة الشروق");
    const Json rent = treasuryMovement("h-3", "مصاريف", 50.0, "2024-05-03 09:00", nullptr, nullptr, "a-rent");
    const Json fromSupplier = treasuryMovement("h-4", "إيراد", 70.0, "2024-05-04 09:00", "s-1", "مطبعة النور");
    // Sent out of order: the list comes in date order with the running balance.
    for (const Json &m : {rent, toClient, income, fromSupplier}) {
        const Reply r = post("/house-treasury", m);
        EXPECT_EQ(r.status, 201) << r.body;
    }
    const Json list = get("/house-treasury").json();
    ASSERT_EQ(list.size(), 4u);
    // Worked in date order: 500, then 500 - 300 = 200, 200 - 50 = 150 and 150 + 70 = 220.
    const double after[] = {500.0, 200.0, 150.0, 220.0};
    const Json sent[] = {income, toClient, rent, fromSupplier};
    for (std::size_t i = 0; i < 4; ++i) {
        // The row must equal what was sent plus the balance, so a field that is lost, changed or
        // added fails the comparison.
        Json expected = sent[i];
        expected["balanceAfter"] = after[i];
        EXPECT_EQ(list[i], expected);
    }

    // Postings: cash against miscellaneous revenue, the party's account, the chosen account.
    auto b = balances();
    // Debits count as positive and credits as negative, so the five balances add up to nothing:
    // 220 - 500 + 300 + 50 - 70 = 0.
    EXPECT_NEAR(of(b, "acc_cash"), 220.0, 0.001);
    EXPECT_NEAR(of(b, "acc_misc_revenue"), -500.0, 0.001);
    EXPECT_NEAR(of(b, "client_c-1"), 300.0, 0.001);
    EXPECT_NEAR(of(b, "a-rent"), 50.0, 0.001);
    EXPECT_NEAR(of(b, "supplier_s-1"), -70.0, 0.001);
    // The reference type follows the direction of the movement: "إيراد" gives the income type and
    // "مصاريف" the expense type.
    EXPECT_EQ(entriesFor("h-1")[0]["referenceType"], "treasury_income");
    EXPECT_EQ(entriesFor("h-3")[0]["referenceType"], "treasury_expense");

    // The parties' statements show the movements (not cash-flagged, or the client hides them).
    EXPECT_EQ(partyMovement("h-2"), (Json{{"id", "h-2"},
                                          {"clientId", "c-1"},
                                          {"type", "صرف"},
                                          {"amount", 300.0},
                                          {"date", "2024-05-02 09:00"},
                                          {"description", "صرف"},
                                          {"currencyName", nullptr},
                                          {"isCash", 0}}));
    EXPECT_EQ(partyMovement("h-4")["type"], "قبض");
    // A movement without a party leaves no record in the statements.
    EXPECT_TRUE(partyMovement("h-1").is_null());

    // An edit moves the amount and the party; the derived records follow.
    Json edited = toClient;
    // The amount drops from 300 to 120 and the party changes from the client to the supplier, so
    // both the old and the new party's balances have to move.
    edited["amount"] = 120.0;
    edited["clientId"] = "s-1";
    edited["clientname"] = "مطبعة النور";
    ASSERT_EQ(put("/house-treasury/h-2", edited).status, 200);
    // The list read before the edit is not served again: the balances follow the new amount.
    const Json afterEdit = get("/house-treasury").json();
    ASSERT_EQ(afterEdit.size(), 4u);
    EXPECT_EQ(afterEdit[1]["amount"], 120.0);
    // An edit in the middle shifts the balances after it: 500 - 120 = 380, then 330, then 400.
    EXPECT_EQ(afterEdit[3]["balanceAfter"], 400.0);
    b = balances();
    // The client is back at zero, which shows that the old posting was undone, and the supplier
    // goes from -70 to -70 + 120 = 50.
    EXPECT_NEAR(of(b, "client_c-1"), 0.0, 0.001);
    EXPECT_NEAR(of(b, "supplier_s-1"), 50.0, 0.001);
    EXPECT_NEAR(of(b, "acc_cash"), 400.0, 0.001);
    EXPECT_EQ(partyMovement("h-2")["clientId"], "s-1");
    EXPECT_EQ(partyMovement("h-2")["amount"], 120.0);
    // One entry, not two: the edit replaces the posting, and a second one would count the movement
    // twice.
    EXPECT_EQ(entriesFor("h-2").size(), 1u);

    ASSERT_EQ(del("/house-treasury/h-2").status, 200);
    EXPECT_TRUE(partyMovement("h-2").is_null());
    EXPECT_EQ(entriesFor("h-2"), Json::array());
    // Taking the expense away gives its 120 back to the cash: 400 + 120 = 520.
    EXPECT_NEAR(of(balances(), "acc_cash"), 520.0, 0.001);
    const Json afterDelete = get("/house-treasury").json();
    ASSERT_EQ(afterDelete.size(), 3u);
    // The last of the three rows that remain: 500, 500 - 50 = 450, 450 + 70 = 520.
    EXPECT_EQ(afterDelete[2]["balanceAfter"], 520.0);
    EXPECT_EQ(del("/house-treasury/h-2").status, 404);
    // An edit does not bring a deleted movement back, even with a body that was accepted before.
    EXPECT_EQ(put("/house-treasury/h-2", edited).status, 404);
}

TEST_F(TreasuryTest, MovementsThatCannotBeBookedAreRefused)
{
    struct Case
    {
        const char *what;
        Json body;
        int status;
    };
    Json noAmount = treasuryMovement("h-1", "إيراد", 1.0, "2024-05-01 09:00");
    // The text would read as a good amount, so it is its type that is refused.
    noAmount["amount"] = "100";
    // The journal is kept in pounds and a manual movement has no exchange rate.
    Json dollars = treasuryMovement("h-1", "إيراد", 1000.0, "2024-05-01 09:00");
    dollars["currencyName"] = "USD";
    Json numberCurrency = dollars;
    // Copied after the currency was set, so the two cases differ in that field alone: a foreign
    // currency, and a value that is no text.
    numberCurrency["currencyName"] = 7;
    // The cases can share the id h-1 because none of them is stored. The id beginning with
    // "house_" is refused since that prefix belongs to the movements of cash documents.
    const std::vector<Case> cases = {
        {"zero amount", treasuryMovement("h-1", "إيراد", 0.0, "2024-05-01 09:00"), 400},
        {"negative amount", treasuryMovement("h-1", "مصاريف", -5.0, "2024-05-01 09:00"), 400},
        {"amount as text", noAmount, 400},
        {"unknown type", treasuryMovement("h-1", "تحويل", 5.0, "2024-05-01 09:00"), 400},
        {"no date", treasuryMovement("h-1", "إيراد", 5.0, ""), 400},
        {"unknown account", treasuryMovement("h-1", "مصاريف", 5.0, "2024-05-01 09:00", nullptr, nullptr, "no-such"),
         400},
        {"document id", treasuryMovement("house_x", "إيراد", 5.0, "2024-05-01 09:00"), 400},
        {"foreign currency", dollars, 400},
        {"currency not a text", numberCurrency, 400},
    };
    for (const Case &c : cases) {
        const Reply r = post("/house-treasury", c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.contentType, "text/plain; charset=utf-8") << c.what;
    }
    EXPECT_EQ(get("/house-treasury").json(), Json::array());
    // The journal is checked as well as the list, as a refused movement must not leave a posting
    // behind.
    EXPECT_EQ(get("/journal-entries").json(), Json::array());

    // Now h-1 is accepted, so the refused attempts did not use up the id. The same movement sent
    // again is a conflict.
    ASSERT_EQ(post("/house-treasury", treasuryMovement("h-1", "إيراد", 5.0, "2024-05-01 09:00")).status, 201);
    EXPECT_EQ(post("/house-treasury", treasuryMovement("h-1", "إيراد", 5.0, "2024-05-01 09:00")).status, 409);
    // An edit goes through the same checks as a new movement; otherwise a stored one could be
    // turned into something that POST refuses.
    EXPECT_EQ(put("/house-treasury/h-1", treasuryMovement("h-1", "إيراد", 0.0, "2024-05-01 09:00")).status, 400);
    const Reply foreign = put("/house-treasury/h-1", dollars);
    EXPECT_EQ(foreign.status, 400);
    // The reply has to tell the user that movements are in pounds, so a part of its text is
    // checked and not just the status.
    EXPECT_NE(foreign.body.find("بالجنيه"), std::string::npos) << foreign.body;
    EXPECT_EQ(get("/house-treasury").json()[0]["amount"], 5.0);
    EXPECT_NEAR(of(balances(), "acc_cash"), 5.0, 0.001) << "nothing booked at face value";

    // Pounds named as such, or left empty, are booked.
    Json pounds = treasuryMovement("h-2", "إيراد", 20.0, "2024-05-02 09:00");
    pounds["currencyName"] = "ج.م";
    Json empty = treasuryMovement("h-3", "إيراد", 30.0, "2024-05-03 09:00");
    empty["currencyName"] = "";
    EXPECT_EQ(post("/house-treasury", pounds).status, 201);
    EXPECT_EQ(post("/house-treasury", empty).status, 201);
    // The first movement and the two in pounds together: 5 + 20 + 30 = 55.
    EXPECT_NEAR(of(balances(), "acc_cash"), 55.0, 0.001);
}

// Cash documents paid through the treasury bring a "house_" movement that only their own
// delete removes.
TEST_F(TreasuryTest, CashDocumentsThroughTheTreasuryBringLockedMovements)
{
    // Four cash documents through the treasury, one of each kind, then two sales that must stay
    // out: inv-2 is paid through the bank and inv-3 is on credit.
    save(kSale, {"inv-1", "c-1", "مكتبة الشروق", 300.0, 3, true, "treasury", "2024-05-01 10:00"});
    save(kPurchase, {"pi-1", "s-1", "مطبعة النور", 1000.0, 10, true, "treasury", "2024-05-02 10:00"});
    save(kSaleReturn, {"ret-1", "c-1", "مكتبة الشروق", 100.0, 1, true, "treasury", "2024-05-03 10:00"});
    save(kPurchaseReturn, {"pr-1", "s-1", "مطبعة النور", 200.0, 2, true, "treasury", "2024-05-04 10:00"});
    save(kSale, {"inv-2", "c-1", "مكتبة الشروق", 900.0, 3, true, "bank", "2024-05-05 10:00"});
    save(kSale, {"inv-3", "c-1", "مكتبة الشروق", 900.0, 3, false, "treasury", "2024-05-06 10:00"});

    const Json list = get("/house-treasury").json();
    ASSERT_EQ(list.size(), 4u) << "bank and credit documents stay out";
    // Sales and purchase returns bring money in, while purchases and sale returns take it out.
    const char *types[] = {"إيراد", "مصاريف", "مصاريف", "إيراد"};
    const char *ids[] = {"house_inv-1", "house_pi-1", "house_ret-1", "house_pr-1"};
    // 300 - 1000 = -700, then -700 - 100 = -800 and -800 + 200 = -600. The running balance may go
    // below zero.
    const double after[] = {300.0, -700.0, -800.0, -600.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i]["id"], ids[i]);
        EXPECT_EQ(list[i]["type"], types[i]);
        EXPECT_EQ(list[i]["balanceAfter"], after[i]);
    }
    EXPECT_EQ(list[0]["clientId"], "c-1");
    EXPECT_EQ(list[0]["clientname"], "مكتبة الشروق");
    EXPECT_EQ(list[0]["amount"], 300.0);
    EXPECT_EQ(list[0]["description"], "فاتورة مبيعات رقم 1 - مكتبة الشروق");
    // The key has to be there with a null value. It is looked for first because reading a missing
    // key of a const Json is undefined.
    EXPECT_TRUE(list[0].contains("accountId") && list[0]["accountId"].is_null());
    // The 900 of the bank sale would show here at once if it were posted to this account.
    EXPECT_NEAR(of(balances(), "acc_cash"), -600.0, 0.001) << "the treasury's account agrees";

    // The row is sent back unchanged and still refused, so it is the origin of the movement that
    // locks it and not what the edit contains.
    const Reply edit = put("/house-treasury/house_inv-1", list[0]);
    EXPECT_EQ(edit.status, 409);
    EXPECT_EQ(edit.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(del("/house-treasury/house_inv-1").status, 409);
    EXPECT_EQ(get("/house-treasury").json(), list);

    // Deleting the invoice itself takes its movement along, and its 300 leaves the cash: -600 -
    // 300 = -900.
    ASSERT_EQ(del("/sales-invoices/inv-1").status, 200);
    EXPECT_EQ(get("/house-treasury").json().size(), 3u);
    EXPECT_NEAR(of(balances(), "acc_cash"), -900.0, 0.001);
}
