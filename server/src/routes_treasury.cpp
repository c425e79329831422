// The house treasury: manual income and expense movements with their postings and party
// movements, and the "house_" movements that cash documents paid through the treasury
// bring (written by the ledger with their documents, locked here).
#include "derived_ids.h"
#include "http_support.h"
#include "ledger.h"
#include "running_balance.h"

#include <cmath>
#include <map>

namespace pubserver {

namespace {
constexpr std::string_view kIncome = "إيراد";
constexpr std::string_view kExpense = "مصاريف";
constexpr std::string_view kPounds = "ج.م";

bool fromDocument(const std::string &id)
{
    return id.compare(0, derived_ids::kHousePrefix.size(), derived_ids::kHousePrefix) == 0;
}

double amountOf(const Json &m)
{
    auto it = m.find("amount");
    if (it == m.end() || !isAmount(*it) || !(it->get<double>() > 0))
        throw HttpError(400, "المبلغ يجب أن يكون رقماً أكبر من صفر");
    return it->get<double>();
}

// A movement as the treasury screen writes it; 400 on what cannot be booked.
void checkMovement(const Json &m)
{
    const auto type = textOf(m, "type");
    if (!type || (*type != kIncome && *type != kExpense)) throw HttpError(400, "نوع حركة الخزينة غير صالح");
    amountOf(m);
    if (!nonEmptyText(m, "date")) throw HttpError(400, "تاريخ الحركة مطلوب");
    // The journal is kept in pounds and a manual movement carries no exchange rate: an amount
    // in another currency cannot be booked, and booking it at face value would add it into pounds.
    if (auto it = m.find("currencyName"); it != m.end() && !it->is_null()) {
        if (!it->is_string()) throw HttpError(400, "العملة يجب أن تكون نصاً");
        const auto &currency = it->get_ref<const std::string &>();
        if (!currency.empty() && currency != kPounds)
            throw HttpError(400, "حركات الخزينة اليدوية تسجل بالجنيه المصري فقط: لا يوجد سعر صرف لقيد مبلغ بعملة أخرى");
    }
}

// Party movement and journal entry of a manual movement. With a party the party's account
// is the other side; without one, the chosen account, else miscellaneous revenue or general
// expense. Answers the entry posted, which the movement's row keeps.
std::optional<std::string> derive(DocumentStore &store, const Json &m)
{
    const std::string id = m["id"].get<std::string>();
    const bool income = textOf(m, "type").value_or("") == kIncome;
    const double amount = amountOf(m);
    const std::string date = textOf(m, "date").value_or("");
    const auto party = nonEmptyText(m, "clientId");
    const auto account = nonEmptyText(m, "accountId");
    const std::string description = textOf(m, "description").value_or("");

    ledger::Posting posting;
    posting.date = date;
    posting.description = description.empty() ? std::string(income ? "إيراد خزينة" : "مصروف خزينة") : description;
    posting.referenceType = income ? "treasury_income" : "treasury_expense";
    posting.referenceId = id;
    posting.statement = description;
    posting.partyId = party;

    std::string other = account ? *account : income ? ledger::accounts::miscRevenue : ledger::accounts::generalExpense;
    if (party) {
        std::string name = textOf(m, "clientname").value_or("");
        if (auto current = ledger::partyName(store, *party)) name = *current;
        other = ledger::partyAccount(store, *party, false, name);
        const bool supplier = other.compare(0, 9, "supplier_") == 0;
        posting.accountIdentity = supplier ? "supplier" : "client";

        // Shown on the party's statement (isCash 0: the client hides cash-flagged receipts).
        Json movement;
        movement["id"] = id;
        movement["clientId"] = *party;
        movement["type"] = income ? "قبض" : "صرف";
        movement["amount"] = m["amount"];
        movement["date"] = date;
        movement["description"] = posting.description;
        movement["currencyName"] = m.contains("currencyName") ? m["currencyName"] : Json();
        movement["isCash"] = 0;
        RecordKeys keys;
        keys.partyId = party;
        keys.date = date;
        keys.sourceId = id;
        store.insert(tables::clientMovements, id, movement, keys);
    } else {
        posting.accountIdentity = "general";
    }
    ledger::Leg leg;
    leg.debit = income ? ledger::accounts::cash : other;
    leg.credit = income ? other : ledger::accounts::cash;
    leg.amount = amount;
    posting.legs.push_back(leg);
    return ledger::post(store.connection(), id, posting);
}

// While the movement's row is stored.
void removeDerived(DocumentStore &store, const std::string &id)
{
    store.removeDerived(tables::clientMovements, id, derived_ids::partyMovements(id));
    ledger::removePosting(store, tables::houseMovements, id);
}

RecordKeys keysOf(const Json &m)
{
    RecordKeys keys;
    keys.date = textOf(m, "date");
    keys.partyId = nonEmptyText(m, "clientId");
    return keys;
}

void checkAccount(Connection &c, const Json &m)
{
    if (auto account = nonEmptyText(m, "accountId"); account && !ledger::accountExists(c, *account))
        throw HttpError(400, "الحساب المختار غير موجود");
}

void listMovements(Context &ctx)
{
    // Read at every start of the client and after each movement, and a few MB at most in a
    // year: kept between requests until a commit changes the movements (a document's derived
    // movement included), with the running balances worked out once.
    if (ctx.notModified({tables::houseMovements.name})) return;
    ctx.keptArray(tables::houseMovements, "house-treasury", [&ctx]() -> ElementWriter {
        auto rows = std::make_shared<Statement>(ctx.store().bodies(tables::houseMovements, Order::ByDate));
        auto balances = std::make_shared<RunningBalances>();
        return [rows, balances](std::string &out) {
            if (!rows->step()) return false;
            balances->append(out, rows->textView(0));
            return true;
        };
    });
}

void addMovement(Context &ctx)
{
    const Json m = ctx.bodyObject();
    const std::string id = requireId(m);
    if (fromDocument(id)) throw HttpError(400, "هذا المعرف محجوز لحركات المستندات");
    checkMovement(m);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (auto stored = store.find(tables::houseMovements, id))
        refuseStoredId(id, holdsSameContent(*stored, m, {"balanceAfter"}));
    if (store.exists(tables::clientMovements, id)) refuseStoredId(id, false);
    checkAccount(store.connection(), m);
    RecordKeys keys = keysOf(m);
    keys.entryId = derive(store, m);
    store.insert(tables::houseMovements, id, m, keys);
    tx.commit();
    ctx.json(201, m);
}

void updateMovement(Context &ctx)
{
    const std::string id = ctx.param();
    if (fromDocument(id)) throw HttpError(409, "حركات المستندات تعدل من مستنداتها");
    Json m = ctx.bodyObject();
    m["id"] = id;
    checkMovement(m);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (!store.exists(tables::houseMovements, id)) throw HttpError(404, std::string(texts::notFound));
    checkAccount(store.connection(), m);
    removeDerived(store, id);
    RecordKeys keys = keysOf(m);
    keys.entryId = derive(store, m);
    store.update(tables::houseMovements, id, m, keys);
    tx.commit();
    ctx.json(200, m);
}

void deleteMovement(Context &ctx)
{
    const std::string id = ctx.param();
    if (fromDocument(id)) throw HttpError(409, "حركات المستندات تحذف مع مستنداتها");
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (!store.exists(tables::houseMovements, id)) throw HttpError(404, std::string(texts::notFound));
    removeDerived(store, id);
    store.remove(tables::houseMovements, id);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}
} // namespace

void registerTreasuryRoutes(Router &router)
{
    router.get("/house-treasury", listMovements);
    router.post("/house-treasury", addMovement);
    router.put("/house-treasury/{id}", updateMovement);
    router.del("/house-treasury/{id}", deleteMovement);
}

} // namespace pubserver
