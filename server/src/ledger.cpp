/*
 * Keeps double-entry books in step with the parties and the trade documents saved in a
 * DocumentStore. documentSaved turns a document into legs, each an amount with a debit and a
 * credit account, and post writes them as one journal entry with two lines per leg. Party accounts
 * have ids derived from the party's id, and are made when the party is saved or when a posting
 * first needs them. A cash document paid through the treasury also gets a house movement, whose id
 * is derived from the document's. documentDeleted undoes both, so it has to come before a document
 * already posted is posted again.
 */
#include "ledger.h"

#include "crypto.h"
#include "derived_ids.h"
#include "document_totals.h"
#include "http_support.h"

#include <cmath>
#include <cstdint>

namespace pubserver::ledger {

namespace {
// No insert here gives `seq`; the database numbers the rows itself. Lines go with their entry
// through the cascade, but their reference to accounts has none, so an account may only be deleted
// once no line uses it.
constexpr const char *kLedgerTables = R"(
CREATE TABLE accounts (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  parent_id TEXT,
  opening_balance REAL NOT NULL DEFAULT 0,
  is_system INTEGER NOT NULL DEFAULT 0,
  party_id TEXT
);
CREATE INDEX accounts_parent ON accounts(parent_id);
CREATE INDEX accounts_party ON accounts(party_id);
CREATE TABLE journal_entries (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  entry_number INTEGER NOT NULL,
  date TEXT NOT NULL,
  description TEXT NOT NULL,
  reference_id TEXT,
  reference_type TEXT,
  kind TEXT NOT NULL,
  source_id TEXT,
  statement TEXT,
  account_identity TEXT,
  party_id TEXT
);
CREATE INDEX journal_entries_source ON journal_entries(source_id);
CREATE INDEX journal_entries_date ON journal_entries(date);
CREATE TABLE journal_lines (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  entry_id TEXT NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  debit REAL NOT NULL,
  credit REAL NOT NULL,
  memo TEXT,
  offset_account_id TEXT,
  currency_name TEXT,
  currency_amount REAL
);
CREATE INDEX journal_lines_entry ON journal_lines(entry_id);
CREATE INDEX journal_lines_account ON journal_lines(account_id);
)";

// createLedger inserts each of these with no parent, no party and `is_system` 1. The missing
// `party_id` is what spares them in clearLedger.
struct SeedAccount
{
    const char *id;
    const char *code;
    const char *name;
    const char *type;
};

// The accounts the server posts to and the client's final accounts look up by id.
const SeedAccount kChart[] = {
    {accounts::cash, "1101", "الخزينة", kinds::asset},
    {accounts::bank, "1102", "البنك", kinds::asset},
    {accounts::receivable, "1103", "العملاء", kinds::asset},
    {accounts::inventory, "1104", "المخزون", kinds::asset},
    {accounts::payable, "2101", "الموردون", kinds::liability},
    {accounts::capital, "3101", "رأس المال", kinds::equity},
    {"acc_drawings", "3102", "المسحوبات", kinds::equity},
    {accounts::sales, "4101", "المبيعات", kinds::revenue},
    {accounts::salesReturns, "4102", "مردودات المبيعات", kinds::revenue},
    {accounts::miscRevenue, "4201", "إيرادات متنوعة", kinds::revenue},
    {accounts::cogs, "5101", "تكلفة البضاعة المباعة", kinds::expense},
    {accounts::generalExpense, "6101", "مصروفات عامة", kinds::expense},
};

// Prefix plus party id is the account's id, so a party's account is found without a search.
// Accounts already stored carry these prefixes, so changing one would cut them off from their
// parties.
constexpr const char *kClientPrefix = "client_";
constexpr const char *kSupplierPrefix = "supplier_";

// Missing, non-numeric and non-finite values all read as 0; a number written as text, such as
// "12", does too.
double numberOf(const Json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 0.0;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : 0.0;
}

// A whole number is given digit for digit, a fraction rounded to the nearest (12.0 gives "12"),
// and anything else an empty string, so a title without a number simply ends there.
std::string numberText(const Json &object, const char *key)
{
    auto it = object.find(key);
    if (it != object.end() && it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    if (it != object.end() && it->is_number_float() && std::isfinite(it->get<double>()))
        return std::to_string(std::llround(it->get<double>()));
    return "";
}

// One row is enough to answer, and the index on `account_id` finds it without reading the journal.
bool hasLines(Connection &c, const std::string &accountId)
{
    return c.query("SELECT 1 FROM journal_lines WHERE account_id = ? LIMIT 1", accountId).step();
}

// Parent code followed by a four-digit serial: receivables 1103 hold 11030001, 11030002...
std::string nextChildCode(Connection &c, const std::string &parentId)
{
    // The serial follows the highest one in use, so gaps are not filled, though deleting the
    // account with the highest serial frees it again.
    std::string parentCode;
    if (auto row = c.query("SELECT code FROM accounts WHERE id = ?", parentId); row.step()) parentCode = row.text(0);
    std::int64_t highest = 0;
    auto children = c.query("SELECT code FROM accounts WHERE parent_id = ?", parentId);
    while (children.step()) {
        const std::string code = children.text(0);
        // Only codes that extend the parent's code count; a child with some other code has no
        // serial to compare.
        if (code.size() <= parentCode.size() || code.compare(0, parentCode.size(), parentCode) != 0) continue;
        const std::string serial = code.substr(parentCode.size());
        // Twelve digits at most keep stoll well within its range; a longer or non-numeric tail is
        // passed over rather than failing the new account.
        if (serial.find_first_not_of("0123456789") != std::string::npos || serial.size() > 12) continue;
        highest = std::max(highest, std::int64_t(std::stoll(serial)));
    }
    // With 11030001 and 11030007 under 1103, highest is 7 and the result 11030008. Four digits are
    // a minimum: after 9999 comes 10000, giving 110310000.
    std::string serial = std::to_string(highest + 1);
    if (serial.size() < 4) serial.insert(0, 4 - serial.size(), '0');
    return parentCode + serial;
}

// The id must not exist yet, as the column is unique; both callers ask accountExists first. The
// parent's row must be there already, since its code begins the new one.
void makePartyAccount(Connection &c, const std::string &accountId, const std::string &partyId, bool supplier,
                      const std::string &name)
{
    const char *parent = supplier ? accounts::payable : accounts::receivable;
    c.run("INSERT INTO accounts (id, code, name, type, parent_id, opening_balance, is_system, party_id)"
          " VALUES (?, ?, ?, ?, ?, 0, 0, ?)",
          accountId, nextChildCode(c, parent), name, supplier ? kinds::liability : kinds::asset, parent, partyId);
}

enum class Role { Sale, SaleReturn, Purchase, PurchaseReturn };

// How one kind of document is posted: the keys its fields are read from and the texts written for
// it. `supplier` decides the side only for a party that has no record; otherwise the record does.
struct DocumentPosting
{
    const Table &table;
    Role role;
    const char *code;
    const char *numberKey;
    const char *partyKey;
    const char *partyNameKey;
    bool supplier;
    const char *title;
    const char *houseType; // the treasury's side when paid in cash through it
};

const DocumentPosting kDocumentPostings[] = {
    {tables::salesInvoices, Role::Sale, "publishing_invoice", "invoiceNumber", "clientId", "clientName", false,
     "فاتورة مبيعات رقم ", "إيراد"},
    {tables::salesReturns, Role::SaleReturn, "sales_return", "returnNumber", "clientId", "clientName", false,
     "مرتجع مبيعات رقم ", "مصاريف"},
    {tables::purchaseInvoices, Role::Purchase, "purchase_invoice", "invoiceNumber", "supplierId", "supplierName", true,
     "فاتورة مشتريات رقم ", "مصاريف"},
    {tables::purchaseReturns, Role::PurchaseReturn, "purchase_return", "returnNumber", "supplierId", "supplierName",
     true, "مرتجع مشتريات رقم ", "إيراد"},
};

// Tables are matched by name, not by address. Null means the table's documents are not posted, and
// documentSaved then returns without writing.
const DocumentPosting *postingOf(const Table &table)
{
    for (const DocumentPosting &p : kDocumentPostings)
        if (std::string_view(p.table.name) == table.name) return &p;
    return nullptr;
}

// Texts of the 400 answers that costOf and post throw.
constexpr std::string_view kNegativeCost = "التكلفة يجب أن تكون رقماً لا يقل عن صفر";
constexpr std::string_view kCostTooLarge = "تكلفة البضاعة يتجاوز الحد المسموح";
constexpr std::string_view kAmountTooLarge = "المبلغ يتجاوز الحد المسموح";

// Cost of the goods on a document's lines (lines without a cost count 0), within the amounts
// the books hold line by line and in all.
double costOf(const Json &document)
{
    double total = 0.0;
    auto items = document.find("items");
    if (items == document.end() || !items->is_array()) return 0.0;
    for (const Json &line : *items) {
        if (!line.is_object()) continue;
        // `cost` wins whenever it is present, even when it is not a number and so counts 0;
        // `cost_` is read only in its absence.
        const double cost = line.contains("cost") ? numberOf(line, "cost") : numberOf(line, "cost_");
        if (cost < 0) throw HttpError(400, std::string(kNegativeCost));
        const double lineCost = numberOf(line, "quantity") * cost;
        // Written as a negated comparison so that NaN is refused along with amounts too large.
        if (!(std::fabs(lineCost) <= kMaxAmount)) throw HttpError(400, std::string(kCostTooLarge));
        total += lineCost;
    }
    // Lines that each pass can still add up to more than the limit.
    if (!(std::fabs(total) <= kMaxAmount)) throw HttpError(400, std::string(kCostTooLarge));
    return total;
}

// The treasury's own record of a cash document paid through it.
void writeHouseMovement(DocumentStore &store, const DocumentPosting &p, const Json &document, const std::string &id,
                        const std::optional<std::string> &party, const std::optional<std::string> &name)
{
    // In a foreign currency the amount is the document's value under the key countedNet names,
    // copied as it stands; otherwise it is that key's number, or 0 when it has none.
    const document_totals::CountedNet net = document_totals::countedNet(document);
    Json m;
    // Derived from the document's id, so documentDeleted can work out the same id without having
    // stored it.
    m["id"] = derived_ids::houseMovement(id);
    m["type"] = p.houseType;
    m["amount"] = net.currency ? document.at(net.key) : Json(numberOf(document, net.key));
    m["date"] = textOf(document, "date").value_or("");
    m["description"] = p.title + numberText(document, p.numberKey) + (name ? " - " + *name : std::string());
    m["balanceAfter"] = 0.0;
    m["currencyName"] = net.currency ? Json(*net.currency) : Json();
    m["accountId"] = nullptr;
    m["clientId"] = party ? Json(*party) : Json();
    m["clientname"] = name ? Json(*name) : Json();
    RecordKeys keys;
    keys.date = m["date"].get<std::string>();
    keys.partyId = party;
    keys.sourceId = id;
    store.insert(tables::houseMovements, m["id"].get<std::string>(), m, keys);
}
} // namespace

// Rounds to two decimals, halves away from zero: 0.125 becomes 12.5, then 13, then 0.13, and
// -0.125 becomes -0.13. A value that is not finite becomes 0.
double money(double amount)
{
    if (!std::isfinite(amount)) return 0.0;
    // llround wraps beyond its range (a huge debit turned negative); a double that large is a
    // whole number already. Postings are refused far below this (post()).
    if (std::fabs(amount) >= kWholeFrom) return amount;
    return double(std::llround(amount * 100.0)) / 100.0;
}

// For a database without these tables: CREATE TABLE fails if they exist. The chart goes in before
// anything is posted, because party accounts take their codes from its rows and journal lines
// refer to them.
void createLedger(Connection &c)
{
    c.exec(kLedgerTables);
    for (const SeedAccount &a : kChart)
        c.run("INSERT INTO accounts (id, code, name, type, parent_id, opening_balance, is_system)"
              " VALUES (?, ?, ?, ?, NULL, 0, 1)",
              a.id, a.code, a.name, a.type);
    // A file written before the ledger existed: its parties and documents get their accounts
    // and postings now, as if they had been saved today (the documents' rows get their
    // entries' ids in a later step).
    DocumentStore store(c);
    // Parties come before documents, so their account codes follow the order of the party list
    // rather than that of the documents naming them.
    for (const Json &party : store.list(tables::clients))
        partySaved(store, party);
    for (const DocumentPosting &p : kDocumentPostings)
        for (const Json &document : store.list(p.table))
            documentSaved(store, p.table, document);
}

bool accountExists(Connection &c, const std::string &id)
{
    return c.query("SELECT 1 FROM accounts WHERE id = ?", id).step();
}

// Checks and rounds every leg before the first write, so a refused amount leaves no partial entry.
// It opens no transaction of its own around the inserts. Returns the new entry's id, or nothing
// when no leg is left.
std::optional<std::string> post(Connection &c, const std::string &sourceId, const Posting &posting)
{
    std::vector<Leg> legs;
    for (Leg leg : posting.legs) {
        // Every amount that reaches the books is one they hold, checked before rounding.
        if (!std::isfinite(leg.amount) || std::fabs(leg.amount) > kMaxAmount)
            throw HttpError(400, std::string(kAmountTooLarge));
        // Rounding precedes the zero test, so 0.004 becomes 0 and its leg is dropped.
        leg.amount = money(leg.amount);
        if (leg.amount == 0.0) continue;
        // A negative amount is the same movement the other way round.
        if (leg.amount < 0) {
            // A leg of -50 that debits cash and credits sales becomes 50 debiting sales and
            // crediting cash, so lines never hold negative debits or credits.
            std::swap(leg.debit, leg.credit);
            leg.amount = -leg.amount;
            // The currency amount turns with it, so that a leg of -50 noted as -20 in its currency
            // is written as 50 and 20.
            if (leg.currencyAmount) leg.currencyAmount = -*leg.currencyAmount;
        }
        legs.push_back(std::move(leg));
    }
    // Nothing to book: no entry is written and no number taken.
    if (legs.empty()) return std::nullopt;

    // Time-ordered ids: the entries' and lines' indexes by id grow at their end.
    const std::string entryId = crypto::uuidV7();
    // MAX over an empty table still yields a row, holding null, hence the isNull test that leaves
    // the first entry at 1. Deleting the latest entry frees its number; deleting an earlier one
    // leaves a gap.
    std::int64_t number = 1;
    if (auto row = c.query("SELECT MAX(entry_number) FROM journal_entries"); row.step() && !row.isNull(0))
        number = row.integer(0) + 1;
    c.run("INSERT INTO journal_entries (id, entry_number, date, description, reference_id, reference_type, kind,"
          " source_id, statement, account_identity, party_id) VALUES (?, ?, ?, ?, ?, ?, 'auto', ?, ?, ?, ?)",
          entryId, number, posting.date, posting.description, posting.referenceId, posting.referenceType, sourceId,
          posting.statement, posting.accountIdentity, posting.partyId);
    // Both lines of a leg share its memo and currency, and each names the other's account as its
    // offset.
    auto line = [&](const std::string &account, double debit, double credit, const Leg &leg,
                    const std::string &offset) {
        c.run("INSERT INTO journal_lines (id, entry_id, account_id, debit, credit, memo, offset_account_id,"
              " currency_name, currency_amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              crypto::uuidV7(), entryId, account, debit, credit, leg.memo, offset, leg.currencyName,
              leg.currencyAmount);
    };
    // A leg of 100 from B to A gives A a debit of 100 and B a credit of 100, so the entry balances
    // however many legs it has.
    for (const Leg &leg : legs) {
        line(leg.debit, leg.amount, 0.0, leg, leg.credit);
        line(leg.credit, 0.0, leg.amount, leg, leg.debit);
    }
    return entryId;
}

// The entry is found through the document's row, and the further conditions keep the delete to an
// automatic entry posted for this very document. Its lines are left to the cascade.
void removePosting(DocumentStore &store, const Table &table, const std::string &sourceId)
{
    if (auto entry = store.entryOf(table, sourceId))
        store.connection().run("DELETE FROM journal_entries WHERE id = ? AND source_id = ? AND kind = 'auto'", *entry,
                               sourceId);
}

// Suppliers are looked up in the clients table too; the record's `isSupplier` tells the sides
// apart.
std::optional<std::string> partyName(DocumentStore &store, const std::string &partyId)
{
    if (auto party = store.find(tables::clients, partyId)) return textOf(*party, "companyName");
    return std::nullopt;
}

namespace {
// `party`: the party's record, when it is on file.
std::string accountOfParty(Connection &c, const std::optional<Json> &party, const std::string &partyId,
                           bool supplierHint, const std::string &nameHint)
{
    // The hints stand only for a party without a record. A record decides the side, and its name
    // replaces the hint when it has one.
    bool supplier = supplierHint;
    std::string name = nameHint;
    if (party) {
        supplier = isFlagSet(*party, "isSupplier");
        name = textOf(*party, "companyName").value_or(name);
    }
    const std::string id = (supplier ? kSupplierPrefix : kClientPrefix) + partyId;
    // Made on first use. An account already there keeps its name; renaming is left to partySaved.
    if (!accountExists(c, id)) makePartyAccount(c, id, partyId, supplier, name);
    return id;
}
} // namespace

std::string partyAccount(DocumentStore &store, const std::string &partyId, bool supplierHint,
                         const std::string &nameHint)
{
    return accountOfParty(store.connection(), store.find(tables::clients, partyId), partyId, supplierHint, nameHint);
}

// Brings the party's accounts in line with its record, which must hold a text `id`. For a party p1
// that has become a supplier, `own` is supplier_p1 and `other` client_p1.
void partySaved(DocumentStore &store, const Json &party)
{
    Connection &c = store.connection();
    const std::string partyId = party["id"].get<std::string>();
    const bool supplier = isFlagSet(party, "isSupplier");
    const std::string name = textOf(party, "companyName").value_or("");
    const std::string own = (supplier ? kSupplierPrefix : kClientPrefix) + partyId;
    const std::string other = (supplier ? kClientPrefix : kSupplierPrefix) + partyId;
    if (accountExists(c, own))
        c.run("UPDATE accounts SET name = ? WHERE id = ?", name, own);
    else
        makePartyAccount(c, own, partyId, supplier, name);
    // A party that changed sides: its former account goes unless postings still use it.
    if (accountExists(c, other)) {
        // With postings the former account stays and takes the new name, so both sides of the
        // party read alike.
        if (hasLines(c, other))
            c.run("UPDATE accounts SET name = ? WHERE id = ?", name, other);
        else
            c.run("DELETE FROM accounts WHERE id = ?", other);
    }
}

// Both prefixes are tried, since a party that changed sides may have two accounts. One with lines
// stays, as the journal still refers to it.
void partyDeleted(DocumentStore &store, const Json &party)
{
    Connection &c = store.connection();
    const std::string partyId = party["id"].get<std::string>();
    for (const char *prefix : {kClientPrefix, kSupplierPrefix}) {
        const std::string id = prefix + partyId;
        if (accountExists(c, id) && !hasLines(c, id)) c.run("DELETE FROM accounts WHERE id = ?", id);
    }
}

// Each call posts a new entry, so a document posted before must first go through documentDeleted
// or it would count twice. The returned entry id is the one removePosting later needs from the
// document's row.
std::optional<std::string> documentSaved(DocumentStore &store, const Table &table, const Json &document)
{
    const DocumentPosting *p = postingOf(table);
    if (!p) return std::nullopt;
    const std::string id = document["id"].get<std::string>();
    const double net = numberOf(document, "netTotal");
    const bool cash = isFlagSet(document, "isCash");
    const bool treasury = textOf(document, "paymentSource").value_or("") == "treasury";
    // Any payment source other than "treasury", a missing one included, means the bank.
    const std::string cashAccount = treasury ? accounts::cash : accounts::bank;

    std::optional<std::string> party = textOf(document, p->partyKey);
    // An empty party id counts as no party, so that no account is made for it.
    if (party && party->empty()) party.reset();
    std::optional<std::string> name = textOf(document, p->partyNameKey);
    // Read once for its name and its side.
    const std::optional<Json> partyRecord = party ? store.find(tables::clients, *party) : std::nullopt;
    // The name on file now wins over the one written in the document, which serves only when the
    // record gives none.
    if (auto current = partyRecord ? textOf(*partyRecord, "companyName") : std::nullopt) name = current;
    if (name && name->empty()) name.reset();

    // The party's side. Without a party a cash document books straight to the cash account;
    // a credit one stays on the receivables or payables account itself, so that it balances.
    std::string partySide;
    if (party)
        partySide = accountOfParty(store.connection(), partyRecord, *party, p->supplier, name.value_or(""));
    else if (cash)
        partySide = cashAccount;
    else
        partySide = p->supplier ? accounts::payable : accounts::receivable;

    // What the bank or treasury saw of a foreign-currency document.
    Leg currency;
    if (const document_totals::CountedNet counted = document_totals::countedNet(document); counted.currency) {
        currency.currencyName = *counted.currency;
        currency.currencyAmount = numberOf(document, counted.key);
    }
    // Only legs marked as touching cash carry the foreign currency; the others are in the books'
    // own amount alone.
    auto leg = [&](const std::string &debit, const std::string &credit, bool touchesCash) {
        Leg l = touchesCash ? currency : Leg{};
        l.debit = debit;
        l.credit = credit;
        l.amount = net;
        return l;
    };

    // Sales and purchase returns make the party owe the house; sales returns and purchases
    // the other way round.
    const bool partyOwes = p->role == Role::Sale || p->role == Role::PurchaseReturn;
    // Both purchase roles book against the inventory, so the goods enter and leave it at the
    // document's net total.
    const char *counter = p->role == Role::Sale         ? accounts::sales
                          : p->role == Role::SaleReturn ? accounts::salesReturns
                                                        : accounts::inventory;
    Posting posting;
    posting.date = textOf(document, "date").value_or("");
    posting.description = p->title + numberText(document, p->numberKey) + (name ? " - " + *name : std::string());
    posting.referenceType = p->code;
    posting.referenceId = id;
    posting.statement = posting.description;
    if (party) posting.accountIdentity = p->supplier ? "supplier" : "client";
    posting.partyId = party;

    // Without a party this leg is the only one carrying the net total, so it takes the currency;
    // with one, the settlement leg below does.
    posting.legs.push_back(partyOwes ? leg(partySide, counter, !party) : leg(counter, partySide, !party));
    // The goods at their cost (lines without a cost count 0).
    const double cost = costOf(document);
    if (p->role == Role::Sale) posting.legs.push_back(Leg{accounts::cogs, accounts::inventory, cost, {}, {}, {}});
    if (p->role == Role::SaleReturn) posting.legs.push_back(Leg{accounts::inventory, accounts::cogs, cost, {}, {}, {}});
    // A party's cash document is settled at once through the bank or the treasury.
    if (cash && party)
        posting.legs.push_back(partyOwes ? leg(cashAccount, partySide, true) : leg(partySide, cashAccount, true));
    std::optional<std::string> entry = post(store.connection(), id, posting);

    // Comes after post, which throws on an amount too large, so no movement is written for a
    // refused document. It does not depend on an entry: a net total of 0 still leaves a movement.
    if (cash && treasury) writeHouseMovement(store, *p, document, id, party, name);
    return entry;
}

// Takes back what documentSaved wrote for this id. Party accounts stay, even those made only for
// this document.
void documentDeleted(DocumentStore &store, const Table &table, const std::string &documentId)
{
    removePosting(store, table, documentId);
    store.removeDerived(tables::houseMovements, documentId, {derived_ids::houseMovement(documentId)});
}

// Lines go first and party accounts last, so no row is deleted while another still refers to it.
// The seeded chart stays, and entry numbers start again at 1.
void clearLedger(Connection &c)
{
    c.exec("DELETE FROM journal_lines;"
           "DELETE FROM journal_entries;"
           "DELETE FROM house_movements;"
           "DELETE FROM bank_movements;"
           "DELETE FROM accounts WHERE party_id IS NOT NULL;");
}

} // namespace pubserver::ledger
