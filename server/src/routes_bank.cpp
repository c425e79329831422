// Direct bank movements ("bank_" ids): each is booked on the bank account with the code the
// bank screen knows, and a movement on the party's statement when a party is named. The bank
// screen reads them back through the bank account's statement.
#include "derived_ids.h"
#include "http_support.h"
#include "ledger.h"

#include <cmath>

namespace pubserver {

namespace {
// Books, rewrites and deletes bank deposits and withdrawals, keeping three kinds of record in
// step: the stored request body, a two-leg journal entry and, for a named client or supplier, a
// movement on that party's statement. A save turns the JSON into a BankMovement, opens a
// transaction, checks the chosen account, lets derive write the entry and the party movement, then
// stores the body with the entry's id among its keys. An edit removes the old postings and derives
// them afresh; a delete removes the postings, then the row. The movement's id ties the records
// together.
constexpr std::string_view kIdPrefix = "bank_";

// The amount is positive in both directions; deposit alone says which way the money went.
struct BankMovement
{
    std::string id;
    double amount = 0.0;
    bool deposit = false;
    std::string identity; // "client", "supplier", "misc" or "expense"
    std::string date;
    std::string statement;
    std::optional<std::string> party;
    std::optional<std::string> account;
};

// The body the bank screen sends; 400 on what cannot be booked.
BankMovement readMovement(const Json &body, const std::string &id)
{
    BankMovement m;
    m.id = id;
    auto amount = body.find("amount");
    // Written as a negated "greater than" so that a NaN would be refused along with zero and
    // negatives.
    if (amount == body.end() || !isAmount(*amount) || !(amount->get<double>() > 0))
        throw HttpError(400, "المبلغ يجب أن يكون رقماً أكبر من صفر");
    m.amount = amount->get<double>();
    auto revenue = body.find("isRevenue");
    // The direction may come as true/false or as the integers 1/0. A missing flag, a 2 or a 1.0 is
    // refused, as there is no default direction.
    if (revenue != body.end() && revenue->is_boolean())
        m.deposit = revenue->get<bool>();
    else if (revenue != body.end() && revenue->is_number_integer() && (*revenue == 0 || *revenue == 1))
        m.deposit = *revenue == 1;
    else
        throw HttpError(400, "اتجاه الحركة البنكية غير صالح");
    m.identity = textOf(body, "accountIdentity").value_or("");
    // derive treats whatever is not "client" or "supplier" as a movement without a party, so an
    // unknown word has to stop here.
    if (m.identity != "client" && m.identity != "supplier" && m.identity != "misc" && m.identity != "expense")
        throw HttpError(400, "جهة الحركة البنكية غير صالحة");
    m.date = textOf(body, "date").value_or("");
    if (m.date.empty()) throw HttpError(400, "تاريخ الحركة مطلوب");
    m.statement = textOf(body, "statement").value_or("");
    m.party = nonEmptyText(body, "clientId");
    // Only "misc" and "expense" movements use this account; derive takes the other side from the
    // party for the rest.
    m.account = nonEmptyText(body, "accountId");
    return m;
}

// Journal entry and party movement. The account identity decides the other side: a party
// named with "client"/"supplier" (its own account, or the receivables/payables account when
// none was chosen); otherwise the chosen account, else miscellaneous revenue for deposits and
// general expense for withdrawals. Answers the entry posted, which the movement's row keeps.
std::optional<std::string> derive(DocumentStore &store, const BankMovement &m)
{
    namespace a = ledger::accounts;
    const bool partySide = m.identity == "client" || m.identity == "supplier";
    const bool supplier = m.identity == "supplier";

    ledger::Posting posting;
    posting.date = m.date;
    posting.referenceId = m.id;
    posting.statement = m.statement;
    posting.accountIdentity = m.identity;

    std::string other;
    std::string label;
    std::optional<std::string> name;
    if (partySide) {
        if (m.party) {
            name = ledger::partyName(store, *m.party);
            other = ledger::partyAccount(store, *m.party, supplier, name.value_or(""));
            posting.partyId = m.party;
        } else {
            other = supplier ? a::payable : a::receivable;
        }
        if (supplier) {
            posting.referenceType = m.deposit ? "supplier_refund" : "supplier_payment";
            label = m.deposit ? "تحصيل من مورد (رد لنا)" : "سداد إلى مورد";
        } else {
            posting.referenceType = m.deposit ? "client_receipt" : "client_refund";
            label = m.deposit ? "تحصيل من عميل" : "سحب بنكى (رد لعميل)";
        }
    } else {
        other = m.account ? *m.account : m.deposit ? a::miscRevenue : a::generalExpense;
        posting.referenceType = m.deposit ? "bank_revenue" : "bank_expense";
        label = m.deposit ? "ايراد بنكى" : "سحب بنكى";
    }
    posting.description = name && !name->empty() ? label + " - " + *name : label;

    ledger::Leg leg;
    // The bank is debited on a deposit and credited on a withdrawal. A withdrawal of 200 with
    // identity "expense" and no account debits general expense 200 and credits the bank 200, as
    // "bank_expense".
    leg.debit = m.deposit ? a::bank : other;
    leg.credit = m.deposit ? other : a::bank;
    leg.amount = m.amount;
    posting.legs.push_back(leg);
    // Posted on the store's own connection, so the entry belongs to the caller's transaction and
    // goes with it if a later step throws.
    std::optional<std::string> entry = ledger::post(store.connection(), m.id, posting);

    if (partySide && m.party) {
        Json movement;
        // The party movement takes the bank movement's own id, which is why addBankMovement also
        // looks for that id among the party movements.
        movement["id"] = m.id;
        // Holds a supplier's id as well: both kinds of party share this table and key.
        movement["clientId"] = *m.party;
        movement["type"] = m.deposit ? "قبض" : "صرف";
        movement["amount"] = m.amount;
        movement["date"] = m.date;
        movement["description"] = m.statement.empty() ? label : m.statement;
        movement["currencyName"] = nullptr;
        movement["isCash"] = 0;
        RecordKeys keys;
        keys.partyId = m.party;
        keys.date = m.date;
        keys.sourceId = m.id;
        store.insert(tables::clientMovements, m.id, movement, keys);
    }
    return entry;
}

// While the movement's row is stored.
void removeBankPostings(DocumentStore &store, const std::string &id)
{
    store.removeDerived(tables::clientMovements, id, derived_ids::partyMovements(id));
    ledger::removePosting(store, tables::bankMovements, id);
}

// Checks an account just where derive would post to it; with "client" or "supplier" a sent
// accountId is ignored and so not looked up.
void checkAccount(Connection &c, const BankMovement &m)
{
    const bool used = m.identity == "misc" || m.identity == "expense";
    if (used && m.account && !ledger::accountExists(c, *m.account)) throw HttpError(400, "الحساب المختار غير موجود");
}

// Leaves entryId unset: callers fill it from derive before they store the row.
RecordKeys keysOf(const BankMovement &m)
{
    RecordKeys keys;
    keys.date = m.date;
    keys.partyId = m.party;
    return keys;
}

void addBankMovement(Context &ctx)
{
    const Json body = ctx.bodyObject();
    const std::string id = requireId(body);
    // The bank screen edits and deletes exactly the statement rows whose id has this prefix.
    if (id.compare(0, kIdPrefix.size(), kIdPrefix) != 0 || id.size() == kIdPrefix.size())
        throw HttpError(400, "معرف الحركة البنكية يجب أن يبدأ بـ bank_");
    const BankMovement m = readMovement(body, id);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    // The body is stored as it came, so a repeated save can be compared with it directly to tell a
    // resend from a different movement under the same id.
    if (auto stored = store.find(tables::bankMovements, id)) refuseStoredId(id, holdsSameContent(*stored, body));
    if (store.exists(tables::clientMovements, id)) refuseStoredId(id, false);
    checkAccount(store.connection(), m);
    RecordKeys keys = keysOf(m);
    keys.entryId = derive(store, m);
    store.insert(tables::bankMovements, id, body, keys);
    tx.commit();
    ctx.json(201, body);
}

void updateBankMovement(Context &ctx)
{
    const std::string id = ctx.param();
    Json body = ctx.bodyObject();
    // The id in the path wins over one in the body, so an edit cannot move the row to another id.
    body["id"] = id;
    const BankMovement m = readMovement(body, id);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (!store.exists(tables::bankMovements, id)) throw HttpError(404, std::string(texts::notFound));
    checkAccount(store.connection(), m);
    // The old postings go before derive runs, which reuses the same id for the party movement.
    // They go even if the edit drops the party, so none stays on the former party's statement.
    removeBankPostings(store, id);
    RecordKeys keys = keysOf(m);
    keys.entryId = derive(store, m);
    // Stores the new entry's id too; keeping the old key would leave the row pointing at the
    // removed entry.
    store.update(tables::bankMovements, id, body, keys);
    tx.commit();
    ctx.json(200, body);
}

void deleteBankMovement(Context &ctx)
{
    const std::string id = ctx.param();
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (!store.exists(tables::bankMovements, id)) throw HttpError(404, std::string(texts::notFound));
    // Must come before the row is removed, as the postings are taken back while it is still
    // stored.
    removeBankPostings(store, id);
    store.remove(tables::bankMovements, id);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}
} // namespace

void registerBankRoutes(Router &router)
{
    router.post("/house-treasury/bank-transactions", addBankMovement);
    router.put("/house-treasury/bank-transactions/{id}", updateBankMovement);
    router.del("/house-treasury/bank-transactions/{id}", deleteBankMovement);
}

} // namespace pubserver
