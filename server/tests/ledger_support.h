/*
 * Builds the JSON of a sale, a purchase or a return from two small values, a DocKind that says
 * where it goes and what its keys are called, and a Doc that holds its figures. LedgerTestBase
 * registers the book and the two parties those documents refer to, and save() posts what
 * documentBody() makes. A test then reads the effect back through balances(), entriesFor() or
 * bankRows(), which ask the server afresh on each call.
 */
#pragma once
// Shared by the ledger, accounting, treasury and bank tests: stock documents as the client
// writes them, and the trial balance read back with its totals checked.
#include "server_fixture.h"

#include <cmath>
#include <map>
#include <string>

namespace ledger_testing {

using pubserver::Json;

// The four kinds share one body and differ only in these names. The fields are all plain strings
// filled by position, so two swapped ones would still compile.
struct DocKind
{
    const char *path;
    const char *bodyKey;
    const char *numberKey;
    // Key in each line that holds the id of its document.
    const char *lineParent;
    const char *partyKey;
    const char *partyNameKey;
};

inline const DocKind kSale{"/sales-invoices", "invoice", "invoiceNumber", "invoiceId", "clientId", "clientName"};
inline const DocKind kSaleReturn{"/sales-returns", "return", "returnNumber", "returnId", "clientId", "clientName"};
inline const DocKind kPurchase{"/purchase-invoices", "invoice",    "invoiceNumber",
                               "invoiceId",          "supplierId", "supplierName"};
inline const DocKind kPurchaseReturn{"/purchase-returns", "return",     "returnNumber",
                                     "returnId",          "supplierId", "supplierName"};

// Filled by position from a braced list in the tests. The currency pair is not in the constructor
// and has to be set afterwards.
struct Doc
{
    Doc(std::string id, std::string party, std::string partyName, double net, int quantity, bool cash = false,
        std::string source = "bank", std::string date = "2024-05-01 10:00", double unitCost = 50.0)
        : id(std::move(id)), party(std::move(party)), partyName(std::move(partyName)), net(net), quantity(quantity),
          cash(cash), source(std::move(source)), date(std::move(date)), unitCost(unitCost)
    {}
    std::string id;
    std::string party; // "" for none
    std::string partyName;
    double net;
    // Never zero, as documentBody() divides the net by it.
    int quantity; // of book "b-1", each unit costing `unitCost`
    bool cash;
    std::string source;
    std::string date;
    double unitCost;
    std::string currency; // "" for pounds
    double currencyNet = 0.0;
};

inline Json documentBody(const DocKind &kind, const Doc &d)
{
    Json h;
    h["id"] = d.id;
    h[kind.numberKey] = 0; // the server numbers it
    h["date"] = d.date;
    // A missing party goes out as null, not as an empty text.
    h[kind.partyKey] = d.party.empty() ? Json() : Json(d.party);
    h[kind.partyNameKey] = d.partyName.empty() ? Json() : Json(d.partyName);
    h["total"] = d.net;
    h["cashDiscount"] = 0.0;
    h["percentageDiscount"] = 0.0;
    h["netTotal"] = d.net;
    h["currencyName"] = d.currency.empty() ? Json() : Json(d.currency);
    // The factors that convert the net into the currency net.
    h["multiplyBy"] = d.currency.empty() ? Json() : Json(d.currencyNet);
    // Net times multiplyBy over divideBy gives the currency net: for 1000 pounds and a currency
    // net of 20, 1000 * 20 / 1000 = 20.
    h["divideBy"] = d.currency.empty() ? Json() : Json(d.net);
    h["currencyNetTotal"] = d.currency.empty() ? Json() : Json(d.currencyNet);
    h["isCash"] = d.cash ? 1 : 0;
    h["paymentSource"] = d.source;
    // With a single line the price follows from the net: 300 for 3 copies is 100 each, while their
    // cost stays 3 * 50 = 150.
    const double price = d.net / d.quantity;
    Json line{{"id", d.id + "-l1"},       {kind.lineParent, d.id}, {"bookId", "b-1"}, {"bookName", "كتاب"},
              {"quantity", d.quantity},   {"price", price},        {"total", d.net},  {"currencyPrice", nullptr},
              {"currencyTotal", nullptr}, {"cost", d.unitCost}};
    return Json{{kind.bodyKey, h}, {"items", Json::array({line})}};
}

class LedgerTestBase : public testing_server::ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_EQ(post("/books", testing_server::book("b-1", "كتاب", 100)).status, 201);
        ASSERT_EQ(post("/clients", testing_server::client("c-1", "مكتبة الشروق")).status, 201);
        ASSERT_EQ(post("/clients", testing_server::client("s-1", "مطبعة النور", true)).status, 201);
    }

    // A failed ASSERT leaves only this function, so the calling test runs on with the failure
    // recorded.
    void save(const DocKind &kind, const Doc &d)
    {
        const testing_server::Reply r = post(kind.path, documentBody(kind, d));
        ASSERT_EQ(r.status, 201) << r.body;
    }

    // Net balance (debit - credit) per account of the trial balance; checks on the way that
    // the debit and credit totals agree.
    std::map<std::string, double> balances()
    {
        const testing_server::Reply r = get("/journal-entries/trial-balance");
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(r.status, 200);
        std::map<std::string, double> out;
        double debit = 0.0;
        double credit = 0.0;
        for (const Json &row : r.json()) {
            EXPECT_TRUE(row["type"].is_string()) << row;
            debit += row["debit"].get<double>();
            credit += row["credit"].get<double>();
            // Positive is a debit balance: a credit sale of 300 gives the client 300 and acc_sales
            // -300.
            out[row["id"].get<std::string>()] += row["debit"].get<double>() - row["credit"].get<double>();
        }
        EXPECT_NEAR(debit, credit, 0.001) << "the trial balance does not balance: " << r.body;
        return out;
    }

    // Balance of one account, 0 when the trial balance has no row for it.
    static double of(const std::map<std::string, double> &b, const std::string &id)
    {
        auto it = b.find(id);
        return it == b.end() ? 0.0 : it->second;
    }

    Json entriesFor(const std::string &referenceId)
    {
        // Starts as an array so that no match compares equal to Json::array() rather than being
        // null.
        Json out = Json::array();
        for (const Json &e : get("/journal-entries").json())
            if (e["referenceId"] == referenceId) out.push_back(e);
        return out;
    }

    Json bankRows() { return get("/journal-entries/account-statement/acc_bank").json(); }
};

} // namespace ledger_testing
