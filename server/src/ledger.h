#pragma once
// The ledger: chart of accounts, journal entries and the postings the server derives from
// documents, treasury and bank movements. Every function here runs inside the caller's
// transaction, so a record and its postings are written (or removed) together.
#include "document_store.h"
#include "json.h"

#include <optional>
#include <string>
#include <vector>

namespace pubserver::ledger {

namespace accounts {
inline constexpr const char *cash = "acc_cash";
inline constexpr const char *bank = "acc_bank";
inline constexpr const char *receivable = "acc_receivable";
inline constexpr const char *inventory = "acc_inventory";
inline constexpr const char *payable = "acc_payable";
inline constexpr const char *capital = "acc_capital";
inline constexpr const char *sales = "acc_sales";
inline constexpr const char *salesReturns = "acc_sales_returns";
inline constexpr const char *miscRevenue = "acc_misc_revenue";
inline constexpr const char *cogs = "acc_cogs";
inline constexpr const char *generalExpense = "acc_general_expense";
} // namespace accounts

// Account kinds as the client reads them (Arabic labels on the wire).
namespace kinds {
inline constexpr const char *asset = "الأصول";
inline constexpr const char *liability = "الخصوم";
inline constexpr const char *equity = "حقوق الملكية";
inline constexpr const char *revenue = "الإيرادات";
inline constexpr const char *expense = "المصروفات";
inline constexpr const char *cost = "التكاليف";
} // namespace kinds

// Schema step: the account and journal tables and the system chart; sub-accounts for the
// parties and postings for the documents a file already holds.
void createLedger(Connection &c);

// One debit/credit pair of equal amounts (rounded to piastres when posted).
struct Leg
{
    std::string debit;
    std::string credit;
    double amount = 0.0;
    std::optional<std::string> memo;
    std::optional<std::string> currencyName; // foreign-currency postings: what the bank saw
    std::optional<double> currencyAmount;
};

struct Posting
{
    std::string date;
    std::string description;
    std::string referenceType; // the source's code, e.g. "publishing_invoice"
    std::string referenceId; // the source's id
    std::optional<std::string> statement;
    std::optional<std::string> accountIdentity;
    std::optional<std::string> partyId;
    std::vector<Leg> legs;
};

// Writes an automatic entry that follows `sourceId` and answers its id (legs of amount 0 are
// left out; a posting without legs writes nothing and answers none). A record of a table
// that posts keeps the id on its row (`RecordKeys::entryId`).
std::optional<std::string> post(Connection &c, const std::string &sourceId, const Posting &posting);
// Removes the automatic entry a record of `table` posted; call it while the record is stored.
void removePosting(DocumentStore &store, const Table &table, const std::string &sourceId);

bool accountExists(Connection &c, const std::string &id);
// The party's own sub-account ("client_<id>" under receivables, "supplier_<id>" under
// payables), made when missing. The party's record decides its kind when it exists; the
// hints stand in for a party that is not (or no longer) on file.
std::string partyAccount(DocumentStore &store, const std::string &partyId, bool supplierHint,
                         const std::string &nameHint);
std::optional<std::string> partyName(DocumentStore &store, const std::string &partyId);

// Parties: their sub-accounts follow creates, renames, kind changes and deletes (a
// sub-account that already carries postings stays, so the ledger keeps balancing).
void partySaved(DocumentStore &store, const Json &party);
void partyDeleted(DocumentStore &store, const Json &party);

// The four stock documents: postings, and the "house_<id>" treasury movement of a cash
// document paid through the treasury. Quotations and packing lists post nothing. Answers the
// entry posted, which the document's row keeps; delete before the document's row goes.
std::optional<std::string> documentSaved(DocumentStore &store, const Table &table, const Json &document);
void documentDeleted(DocumentStore &store, const Table &table, const std::string &documentId);

// For clearing all business data: removes the whole journal, the treasury and bank
// movements and the parties' sub-accounts; the chart itself stays. Call it inside the
// clearing transaction.
void clearLedger(Connection &c);

// Amount rounded to piastres; not finite: 0. From kWholeFrom on (2^53, past which every
// double is a whole number) the amount as it is, never wrapped round: balances of stored
// movements are read through it, whatever they hold.
inline constexpr double kWholeFrom = 9007199254740992.0;
double money(double amount);

} // namespace pubserver::ledger
