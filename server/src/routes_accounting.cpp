// Chart of accounts, the journal (manual entries and the automatic ones the server posts),
// counts, trial balance, account statements and period closing.
#include "crypto.h"
#include "http_support.h"
#include "json_text.h"
#include "kept_list.h"
#include "ledger.h"

#include <cmath>
#include <map>
#include <regex>
#include <set>

namespace pubserver {

namespace {
namespace k = ledger::kinds;

constexpr const char *kLabels[] = {k::asset, k::liability, k::equity, k::revenue, k::expense};

// The kinds the client understands: 0-4 as a number or a digit text, or one of the labels.
std::optional<std::string> kindLabel(const Json &value)
{
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= 0 && n <= 4) return kLabels[n];
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '4') return kLabels[text[0] - '0'];
    for (const char *label : {k::asset, k::liability, k::equity, k::revenue, k::expense, k::cost})
        if (text == label) return text;
    return std::nullopt;
}

bool isDay(const std::string &text)
{
    static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
    return text.size() >= 10 && std::regex_match(text.substr(0, 10), day);
}

bool startsWith(const std::string &text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Ids the server gives its own accounts and the parties' sub-accounts.
bool reservedAccountId(const std::string &id)
{
    return startsWith(id, "acc_") || startsWith(id, "client_") || startsWith(id, "supplier_");
}

Json textOrNull(const Statement &row, int column)
{
    return row.isNull(column) ? Json() : Json(row.text(column));
}

// --- accounts -----------------------------------------------------------------------------

constexpr const char *kAccountColumns = "id, code, name, type, parent_id, opening_balance, is_system";

// "parentid" and "issystem" are the keys the client reads; "parentId" rides along.
Json accountJson(const Statement &row)
{
    Json a;
    a["id"] = row.text(0);
    a["code"] = row.text(1);
    a["name"] = row.text(2);
    a["type"] = row.text(3);
    a["parentId"] = textOrNull(row, 4);
    a["parentid"] = textOrNull(row, 4);
    a["balance"] = row.real(5);
    a["issystem"] = row.integer(6) == 1 ? 1 : 0;
    return a;
}

std::optional<Json> findAccount(Connection &c, const std::string &id)
{
    auto row = c.query(std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?", id);
    if (!row.step()) return std::nullopt;
    return accountJson(row);
}

struct NewAccount
{
    std::string id;
    std::string code;
    std::string name;
    std::string type;
    std::optional<std::string> parentId;
    double balance = 0.0;
    bool system = false;
};

// An account as the client writes it; HttpError 400 on what cannot be stored.
NewAccount readAccount(const Json &body)
{
    NewAccount a;
    a.id = requireId(body);
    if (reservedAccountId(a.id)) throw HttpError(400, "هذا المعرف محجوز لحسابات النظام");
    if (body.contains("code") && !body["code"].is_null() && !body["code"].is_string())
        throw HttpError(400, "كود الحساب غير صالح");
    a.code = trimmed(textOf(body, "code").value_or(""));
    const auto name = textOf(body, "name");
    if (!name || trimmed(*name).empty()) throw HttpError(400, "اسم الحساب مطلوب");
    a.name = *name;
    const auto type = kindLabel(body.value("type", Json()));
    if (!type) throw HttpError(400, "نوع الحساب غير صالح");
    a.type = *type;
    if (auto parent = textOf(body, "parentId"); parent && !parent->empty()) a.parentId = parent;
    if (auto it = body.find("balance"); it != body.end() && !it->is_null()) {
        if (!isAmount(*it)) throw HttpError(400, "الرصيد الافتتاحي غير صالح");
        a.balance = ledger::money(it->get<double>());
    }
    if (auto it = body.find("isSystemAccount"); it != body.end())
        a.system = (it->is_boolean() && it->get<bool>()) || isFlagSet(body, "isSystemAccount");
    return a;
}

bool codeTaken(Connection &c, const std::string &code)
{
    return !code.empty() && c.query("SELECT 1 FROM accounts WHERE code = ?", code).step();
}

void insertAccount(Connection &c, const NewAccount &a)
{
    c.run("INSERT INTO accounts (id, code, name, type, parent_id, opening_balance, is_system)"
          " VALUES (?, ?, ?, ?, ?, ?, ?)",
          a.id, a.code, a.name, a.type, a.parentId, a.balance, a.system ? 1 : 0);
}

// Read at every start of the client and after each change of the chart: kept until a commit
// touches an account (a party's sub-account among them).
constexpr Table kAccountsTable{"accounts", false};

void listAccounts(Context &ctx)
{
    if (ctx.notModified({kAccountsTable.name})) return;
    ctx.keptArray(kAccountsTable, "accounts", [&ctx]() -> ElementWriter {
        auto row = std::make_shared<Statement>(
            ctx.db().query(std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY code, seq"));
        return [row](std::string &out) {
            if (!row->step()) return false;
            out += accountJson(*row).dump();
            return true;
        };
    });
}

// Whether the stored account is the one sent: the same code, name and parent.
bool sameAccount(const Json &stored, const NewAccount &a)
{
    return stored["code"] == a.code && stored["name"] == a.name
           && stored["parentId"] == (a.parentId ? Json(*a.parentId) : Json());
}

void addAccount(Context &ctx)
{
    const NewAccount a = readAccount(ctx.bodyObject());
    Connection &c = ctx.db();
    Transaction tx(c);
    if (auto stored = findAccount(c, a.id)) refuseStoredId(a.id, sameAccount(*stored, a));
    if (codeTaken(c, a.code)) throw HttpError(409, "كود الحساب مستخدم بالفعل");
    if (a.parentId && !ledger::accountExists(c, *a.parentId)) throw HttpError(400, "الحساب الأب غير موجود");
    insertAccount(c, a);
    tx.commit();
    ctx.json(201, *findAccount(c, a.id));
}

// Rows of a spreadsheet import: rows that cannot be stored, or whose code or id is already
// used, are skipped and counted; the rest are added together. A row stored under its id
// with the same code, name and parent is counted as added: the import sent again after its
// answer was lost, or run again after a failure, adds nothing twice and says so.
void bulkAddAccounts(Context &ctx)
{
    const Json rows = ctx.body();
    if (!rows.is_array()) throw HttpError(400, std::string(texts::badJson));
    Connection &c = ctx.db();
    Transaction tx(c);
    int added = 0;
    int skipped = 0;
    for (const Json &row : rows) {
        if (!row.is_object()) throw HttpError(400, std::string(texts::badJson));
        NewAccount a;
        try {
            a = readAccount(row);
        } catch (const HttpError &) {
            ++skipped;
            continue;
        }
        // The client resolved the parent against this server's list; one gone since
        // leaves the account at the top level.
        if (a.parentId && !ledger::accountExists(c, *a.parentId)) a.parentId.reset();
        if (auto stored = findAccount(c, a.id)) {
            if (sameAccount(*stored, a))
                ++added;
            else
                ++skipped;
            continue;
        }
        if (codeTaken(c, a.code)) {
            ++skipped;
            continue;
        }
        insertAccount(c, a);
        ++added;
    }
    tx.commit();
    std::string message = std::to_string(added) + " حساب";
    if (skipped > 0) message += " (تم تخطي " + std::to_string(skipped) + " لتكرار الكود أو نقص البيانات)";
    ctx.json(201, Json{{"message", message}, {"added", added}, {"skipped", skipped}});
}

void deleteAccount(Context &ctx)
{
    const std::string id = ctx.param();
    Connection &c = ctx.db();
    Transaction tx(c);
    auto row = c.query("SELECT is_system FROM accounts WHERE id = ?", id);
    if (!row.step()) throw HttpError(404, std::string(texts::notFound));
    if (row.integer(0) == 1 || startsWith(id, "acc_")) throw HttpError(409, "لا يمكن حذف حسابات النظام");
    if (startsWith(id, "client_") || startsWith(id, "supplier_"))
        throw HttpError(409, "حساب العميل أو المورد يحذف مع سجله");
    if (c.query("SELECT 1 FROM accounts WHERE parent_id = ?", id).step())
        throw HttpError(409, "لا يمكن حذف حساب له حسابات فرعية");
    if (c.query("SELECT 1 FROM journal_lines WHERE account_id = ?", id).step())
        throw HttpError(409, "لا يمكن حذف حساب عليه قيود");
    c.run("DELETE FROM accounts WHERE id = ?", id);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}

// --- journal entries ----------------------------------------------------------------------

constexpr const char *kEntryColumns =
    "id, entry_number, date, description, reference_id, reference_type, kind, statement, account_identity";

// Manual entries are answered without a reference type: the client's journal offers edit and
// delete exactly for those. Every line names its entry.
Json entryJson(const Statement &row, Json items)
{
    const bool manual = row.text(6) == "manual";
    Json e;
    e["id"] = row.text(0);
    e["entryNumber"] = row.integer(1);
    e["date"] = row.text(2);
    e["description"] = row.text(3);
    e["referenceId"] = textOrNull(row, 4);
    e["referenceType"] = manual ? Json() : textOrNull(row, 5);
    e["type"] = manual ? "manual" : "automatic";
    e["isPosted"] = 1;
    if (!row.isNull(7)) e["statement"] = row.text(7);
    if (!row.isNull(8)) e["accountIdentity"] = row.text(8);
    e["items"] = std::move(items);
    return e;
}

// The line's columns start at `at` (kLineColumns).
Json lineJson(const Statement &row, int at = 0)
{
    Json l;
    l["id"] = row.text(at);
    l["entryId"] = row.text(at + 1);
    l["accountId"] = row.text(at + 2);
    l["debit"] = row.real(at + 3);
    l["credit"] = row.real(at + 4);
    l["memo"] = textOrNull(row, at + 5);
    return l;
}

constexpr const char *kLineColumns = "id, entry_id, account_id, debit, credit, memo";

Json linesOf(Connection &c, const std::string &entryId)
{
    Json items = Json::array();
    auto row =
        c.query(std::string("SELECT ") + kLineColumns + " FROM journal_lines WHERE entry_id = ? ORDER BY seq", entryId);
    while (row.step())
        items.push_back(lineJson(row));
    return items;
}

std::optional<Json> findEntry(Connection &c, const std::string &id)
{
    auto row = c.query(std::string("SELECT ") + kEntryColumns + " FROM journal_entries WHERE id = ?", id);
    if (!row.step()) return std::nullopt;
    return entryJson(row, linesOf(c, id));
}

// What entryJson makes of the entry's row up to its items (open, with no line yet) and what
// lineJson makes of a line, written as text: the list of the whole journal (90,000 entries
// at a large office) spent about half of its time making and dumping a Json value of each.
void appendTextOrNull(std::string &out, const Statement &row, int column)
{
    if (row.isNull(column))
        out += "null";
    else
        jsontext::appendString(out, row.textView(column));
}

void appendEntryHead(std::string &out, const Statement &row)
{
    const bool manual = row.textView(6) == "manual";
    out += "{\"id\":";
    jsontext::appendString(out, row.textView(0));
    out += ",\"entryNumber\":";
    jsontext::appendInteger(out, row.integer(1));
    out += ",\"date\":";
    jsontext::appendString(out, row.textView(2));
    out += ",\"description\":";
    jsontext::appendString(out, row.textView(3));
    out += ",\"referenceId\":";
    appendTextOrNull(out, row, 4);
    out += ",\"referenceType\":";
    if (manual)
        out += "null";
    else
        appendTextOrNull(out, row, 5);
    out += manual ? ",\"type\":\"manual\",\"isPosted\":1" : ",\"type\":\"automatic\",\"isPosted\":1";
    if (!row.isNull(7)) {
        out += ",\"statement\":";
        jsontext::appendString(out, row.textView(7));
    }
    if (!row.isNull(8)) {
        out += ",\"accountIdentity\":";
        jsontext::appendString(out, row.textView(8));
    }
    out += ",\"items\":[";
}

void appendLine(std::string &out, const Statement &row, int at)
{
    out += "{\"id\":";
    jsontext::appendString(out, row.textView(at));
    out += ",\"entryId\":";
    jsontext::appendString(out, row.textView(at + 1));
    out += ",\"accountId\":";
    jsontext::appendString(out, row.textView(at + 2));
    out += ",\"debit\":";
    jsontext::appendReal(out, row.real(at + 3));
    out += ",\"credit\":";
    jsontext::appendReal(out, row.real(at + 4));
    out += ",\"memo\":";
    appendTextOrNull(out, row, at + 5);
    out += '}';
}

const std::initializer_list<std::string_view> kJournalTables = {"journal_entries", "journal_lines"};

// Entries with their lines in one pass, each entry written out as soon as its lines are
// read: the whole journal is never held, neither as one tree nor as one text.
ElementWriter journalEntries(Connection &c)
{
    struct Rows
    {
        Statement row;
        bool onRow = false; // `row` holds the first line of the next entry
        bool ended = false; // stepping on would start the query again
        std::string id{}; // of the entry being written (its capacity kept from one to the next)
    };
    auto rows = std::make_shared<Rows>(Rows{c.query(
        "SELECT e.id, e.entry_number, e.date, e.description, e.reference_id, e.reference_type, e.kind, e.statement,"
        " e.account_identity, l.id, l.entry_id, l.account_id, l.debit, l.credit, l.memo"
        " FROM journal_entries e LEFT JOIN journal_lines l ON l.entry_id = e.id ORDER BY e.date, e.seq, l.seq")});
    return [rows](std::string &out) {
        constexpr int kLineAt = 9;
        Statement &row = rows->row;
        if (rows->ended || (!rows->onRow && !row.step())) return false;
        rows->id = row.textView(0);
        appendEntryHead(out, row);
        bool first = true;
        do {
            if (!row.isNull(kLineAt)) {
                if (!first) out += ',';
                first = false;
                appendLine(out, row, kLineAt);
            }
            rows->onRow = row.step();
        } while (rows->onRow && row.textView(0) == rows->id);
        rows->ended = !rows->onRow;
        out += "]}";
        return true;
    };
}

// Kept whole while unchanged (KeptList); else read once, whoever began it, and sent in pieces
// as it is read.
void listEntries(Context &ctx)
{
    if (ctx.notModified(kJournalTables)) return;
    if (ctx.state.keptJournal) {
        ctx.releaseDb(); // the reading takes a connection of its own
        KeptList::Serving serving = ctx.state.keptJournal->serve();
        if (serving.kept) return ctx.sendKept(std::move(serving.kept));
        if (serving.elements) return ctx.jsonArray(std::move(serving.elements));
    }
    ctx.jsonArray(journalEntries(ctx.db()));
}

struct ManualLine
{
    std::string id;
    std::string accountId;
    double debit = 0.0;
    double credit = 0.0;
    std::optional<std::string> memo;
};

struct ManualEntry
{
    std::string id;
    std::string date;
    std::string description;
    std::optional<std::string> reference;
    std::vector<ManualLine> lines;
};

double amountOf(const Json &line, const char *key)
{
    auto it = line.find(key);
    if (it == line.end() || it->is_null()) return 0.0;
    if (!isAmount(*it) || it->get<double>() < 0) throw HttpError(400, "مبالغ القيد غير صالحة");
    return ledger::money(it->get<double>());
}

// {"entry": {...}, "items": [...]} as the client's accounting store writes it.
ManualEntry readManualEntry(const Json &body, const std::optional<std::string> &pathId)
{
    auto entry = body.find("entry");
    auto items = body.find("items");
    if (entry == body.end() || !entry->is_object() || items == body.end() || !items->is_array())
        throw HttpError(400, std::string(texts::badJson));
    ManualEntry e;
    e.id = pathId ? *pathId : requireId(*entry);
    e.date = textOf(*entry, "date").value_or("");
    if (!isDay(e.date)) throw HttpError(400, "تاريخ القيد غير صالح");
    e.description = textOf(*entry, "description").value_or("");
    if (auto reference = textOf(*entry, "reference"); reference && !reference->empty()) e.reference = reference;

    std::int64_t debitCents = 0;
    std::int64_t creditCents = 0;
    for (const Json &item : *items) {
        if (!item.is_object()) throw HttpError(400, std::string(texts::badJson));
        ManualLine line;
        line.id = textOf(item, "id").value_or("");
        line.accountId = textOf(item, "accountId").value_or("");
        if (line.accountId.empty()) throw HttpError(400, "حساب سطر القيد مطلوب");
        line.debit = amountOf(item, "debit");
        line.credit = amountOf(item, "credit");
        // The client sends the memo as "description", "" when there is none.
        auto memo = textOf(item, "description");
        if (!memo) memo = textOf(item, "memo");
        if (memo && !memo->empty()) line.memo = memo;
        if (line.debit == 0.0 && line.credit == 0.0) continue;
        debitCents += std::llround(line.debit * 100.0);
        creditCents += std::llround(line.credit * 100.0);
        e.lines.push_back(std::move(line));
    }
    if (debitCents == 0 || debitCents != creditCents)
        throw HttpError(400, "القيد غير متوازن: مجموع المدين يجب أن يساوي مجموع الدائن");
    return e;
}

void checkAccounts(Connection &c, const ManualEntry &e)
{
    for (const ManualLine &line : e.lines)
        if (!ledger::accountExists(c, line.accountId)) throw HttpError(400, "أحد حسابات القيد غير موجود");
}

void insertLines(Connection &c, const ManualEntry &e)
{
    // Two lines, one on each side: each names the other as its offset (the account
    // statement shows it).
    std::optional<std::string> offsets[2];
    if (e.lines.size() == 2 && (e.lines[0].debit > 0) != (e.lines[1].debit > 0)) {
        offsets[0] = e.lines[1].accountId;
        offsets[1] = e.lines[0].accountId;
    }
    std::set<std::string> used;
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
        const ManualLine &line = e.lines[i];
        // Line ids are the client's; one already taken gets a new one instead of a refusal.
        std::string id = line.id;
        if (id.empty() || used.count(id) || c.query("SELECT 1 FROM journal_lines WHERE id = ?", id).step())
            id = crypto::uuidV4();
        used.insert(id);
        c.run("INSERT INTO journal_lines (id, entry_id, account_id, debit, credit, memo, offset_account_id)"
              " VALUES (?, ?, ?, ?, ?, ?, ?)",
              id, e.id, line.accountId, line.debit, line.credit, line.memo, i < 2 ? offsets[i] : std::nullopt);
    }
}

// Whether the stored entry `e.id` holds e's day, text and lines (accounts and amounts, in order).
bool sameEntry(Connection &c, const ManualEntry &e)
{
    auto head = c.query("SELECT date, description FROM journal_entries WHERE id = ?", e.id);
    if (!head.step() || head.text(0) != e.date || head.text(1) != e.description) return false;
    auto lines = c.query("SELECT account_id, debit, credit FROM journal_lines WHERE entry_id = ? ORDER BY seq", e.id);
    std::size_t i = 0;
    for (; lines.step(); ++i) {
        if (i >= e.lines.size() || lines.text(0) != e.lines[i].accountId
            || std::llround(lines.real(1) * 100.0) != std::llround(e.lines[i].debit * 100.0)
            || std::llround(lines.real(2) * 100.0) != std::llround(e.lines[i].credit * 100.0))
            return false;
    }
    return i == e.lines.size();
}

void addEntry(Context &ctx)
{
    const ManualEntry e = readManualEntry(ctx.bodyObject(), std::nullopt);
    Connection &c = ctx.db();
    Transaction tx(c);
    if (c.query("SELECT 1 FROM journal_entries WHERE id = ?", e.id).step()) refuseStoredId(e.id, sameEntry(c, e));
    checkAccounts(c, e);
    std::int64_t number = 1;
    if (auto row = c.query("SELECT MAX(entry_number) FROM journal_entries"); row.step() && !row.isNull(0))
        number = row.integer(0) + 1;
    c.run("INSERT INTO journal_entries (id, entry_number, date, description, reference_id, reference_type, kind)"
          " VALUES (?, ?, ?, ?, ?, NULL, 'manual')",
          e.id, number, e.date, e.description, e.reference);
    insertLines(c, e);
    tx.commit();
    ctx.json(201, *findEntry(c, e.id));
}

// Automatic entries follow their source (document, treasury or bank movement, closing).
void requireManual(Connection &c, const std::string &id, const char *refusal)
{
    auto row = c.query("SELECT kind FROM journal_entries WHERE id = ?", id);
    if (!row.step()) throw HttpError(404, std::string(texts::notFound));
    if (row.text(0) != "manual") throw HttpError(409, refusal);
}

void updateEntry(Context &ctx)
{
    const std::string id = ctx.param();
    const ManualEntry e = readManualEntry(ctx.bodyObject(), id);
    Connection &c = ctx.db();
    Transaction tx(c);
    requireManual(c, id, "القيود التلقائية تتبع مصدرها ولا تعدل يدوياً");
    checkAccounts(c, e);
    // The whole entry is replaced; its number stays.
    c.run("DELETE FROM journal_lines WHERE entry_id = ?", id);
    c.run("UPDATE journal_entries SET date = ?, description = ?, reference_id = ? WHERE id = ?", e.date, e.description,
          e.reference, id);
    insertLines(c, e);
    tx.commit();
    ctx.json(200, *findEntry(c, id));
}

void deleteEntry(Context &ctx)
{
    const std::string id = ctx.param();
    Connection &c = ctx.db();
    Transaction tx(c);
    requireManual(c, id, "القيود التلقائية تحذف مع مصدرها");
    c.run("DELETE FROM journal_entries WHERE id = ?", id);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}

void counts(Context &ctx)
{
    auto row = ctx.db().query("SELECT COUNT(*), COALESCE(SUM(kind = 'manual'), 0) FROM journal_entries");
    row.step();
    const std::int64_t total = row.integer(0);
    const std::int64_t manual = row.integer(1);
    ctx.json(200, Json{{"total", total}, {"manual", manual}, {"automated", total - manual}});
}

// One row per account that has postings, with its debit and credit totals.
void trialBalance(Context &ctx)
{
    auto row = ctx.db().query("SELECT a.id, a.code, a.name, a.type, a.parent_id, SUM(l.debit), SUM(l.credit)"
                              " FROM journal_lines l JOIN accounts a ON a.id = l.account_id"
                              " GROUP BY a.id ORDER BY a.code, a.seq");
    Json out = Json::array();
    while (row.step()) {
        Json r;
        r["id"] = row.text(0);
        r["code"] = row.text(1);
        r["name"] = row.text(2);
        r["type"] = row.text(3);
        // A text in every row: the client's final accounts read it as one ("" = top level).
        r["parentid"] = row.isNull(4) ? std::string() : row.text(4);
        r["debit"] = ledger::money(row.real(5));
        r["credit"] = ledger::money(row.real(6));
        out.push_back(std::move(r));
    }
    ctx.json(200, out);
}

// The statement's plain text columns after its references, each with its key.
constexpr std::pair<std::string_view, int> kStatementTexts[] = {{",\"entryLabel\":", 4},
                                                                {",\"memo\":", 5},
                                                                {",\"statement\":", 6},
                                                                {",\"accountIdentity\":", 7},
                                                                {",\"offsetAccountName\":", 8}};

// The postings on one account in date order (the bank screen reads "acc_bank"). The source's
// id travels as "referenceid": direct bank movements are edited and deleted through it.
void accountStatement(Context &ctx)
{
    const std::string accountId = ctx.param();
    // Its rows join the journal with the accounts, and name each party as the parties' table
    // names it now.
    if (ctx.notModified({"journal_entries", "journal_lines", kAccountsTable.name, tables::clients.name})) return;
    DocumentStore store = ctx.store();
    Connection &c = store.connection();
    if (!ledger::accountExists(c, accountId)) throw HttpError(404, std::string(texts::notFound));
    auto row = c.query("SELECT e.date, e.kind, e.reference_type, e.reference_id, e.description, l.memo, e.statement,"
                       " e.account_identity, o.name, e.party_id, l.debit, l.credit, l.currency_name, l.currency_amount"
                       " FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id"
                       " LEFT JOIN accounts o ON o.id = l.offset_account_id"
                       " WHERE l.account_id = ? ORDER BY e.date, e.seq, l.seq",
                       accountId);
    std::map<std::string, std::string, std::less<>> partyNames;
    auto nameOf = [&](std::string_view partyId) -> const std::string & {
        auto it = partyNames.find(partyId);
        if (it != partyNames.end()) return it->second;
        const std::string id(partyId);
        std::string name;
        if (auto current = ledger::partyName(store, id)) {
            name = *current;
        } else {
            // A party deleted since: its sub-account keeps the last name.
            auto account = c.query("SELECT name FROM accounts WHERE party_id = ? ORDER BY seq LIMIT 1", id);
            if (account.step()) name = account.text(0);
        }
        return partyNames.emplace(id, std::move(name)).first->second;
    };
    // Written as text, each row's keys in the order they were always sent: the bank's
    // statement at a large office (28,000 rows) took 0.3 s to build and dump as Json values.
    std::string out = "[";
    bool first = true;
    while (row.step()) {
        const bool manual = row.textView(1) == "manual";
        out += first ? "{" : ",{";
        first = false;
        out += "\"date\":";
        jsontext::appendString(out, row.textView(0));
        out += ",\"referenceType\":";
        if (manual)
            out += "null";
        else
            appendTextOrNull(out, row, 2);
        out += ",\"referenceid\":";
        appendTextOrNull(out, row, 3);
        out += ",\"referenceId\":";
        appendTextOrNull(out, row, 3);
        // Texts throughout ("" for none): the screen and the printed statement show them as
        // they are.
        for (const auto &[key, column] : kStatementTexts) {
            out += key;
            jsontext::appendString(out, row.textView(column));
        }
        out += ",\"clientName\":";
        jsontext::appendString(out, row.isNull(9) ? std::string_view() : std::string_view(nameOf(row.textView(9))));
        // The party itself: a client and a supplier may share a name.
        out += ",\"clientId\":";
        appendTextOrNull(out, row, 9);
        out += ",\"debit\":";
        jsontext::appendReal(out, row.real(10));
        out += ",\"credit\":";
        jsontext::appendReal(out, row.real(11));
        if (!row.isNull(12)) {
            out += ",\"currencyName\":";
            jsontext::appendString(out, row.textView(12));
            out += ",\"currencyAmount\":";
            if (row.isNull(13))
                out += "null";
            else
                jsontext::appendReal(out, row.real(13));
        }
        out += '}';
    }
    out += ']';
    ctx.jsonText(200, std::move(out));
}

// --- period closing -----------------------------------------------------------------------

// Moves the balance of every revenue and expense account up to the day to capital, in one
// entry; refusals are answered as {"error": text}, which the client shows as it is.
void finalizePeriod(Context &ctx)
{
    const Json body = ctx.body();
    const std::string day = textOf(body.is_object() ? body : Json::object(), "date").value_or("");
    if (day.size() != 10 || !isDay(day)) throw HttpError(400, "تاريخ الإقفال غير صالح", true);

    Connection &c = ctx.db();
    Transaction tx(c);
    auto last = c.query("SELECT MAX(substr(date, 1, 10)) FROM journal_entries WHERE reference_type = 'closing'"
                        " AND kind = 'auto'");
    if (last.step() && !last.isNull(0)) {
        const std::string lastDay = last.text(0);
        if (day == lastDay) throw HttpError(400, "تم إقفال الفترة المالية بهذا التاريخ من قبل", true);
        if (day < lastDay) throw HttpError(400, "لا يمكن الإقفال بتاريخ سابق لآخر إقفال (" + lastDay + ")", true);
    }
    ledger::Posting posting;
    posting.date = day + " 23:59:59";
    posting.description = "إقفال الفترة المالية حتى " + day;
    posting.referenceType = "closing";
    posting.referenceId = "closing_" + day;
    posting.statement = posting.description;
    auto balances =
        c.query("SELECT a.id, SUM(l.debit) - SUM(l.credit) FROM journal_lines l"
                " JOIN journal_entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id"
                " WHERE a.type IN (?, ?, ?) AND substr(e.date, 1, 10) <= ? GROUP BY a.id ORDER BY a.code, a.seq",
                std::string(k::revenue), std::string(k::expense), std::string(k::cost), day);
    while (balances.step()) {
        // A debit balance (expenses) is credited away against capital, a credit balance
        // (revenue) debited away.
        ledger::Leg leg{ledger::accounts::capital, balances.text(0), balances.real(1), {}, {}, {}};
        if (ledger::money(leg.amount) != 0.0) posting.legs.push_back(std::move(leg));
    }
    if (posting.legs.empty()) throw HttpError(400, "لا توجد أرصدة لإقفالها", true);
    const std::string entryId = ledger::post(c, posting.referenceId, posting).value_or("");
    tx.commit();
    ctx.json(200, Json{{"message", "تم إقفال الفترة المالية حتى " + day}, {"entryId", entryId}});
}
} // namespace

std::unique_ptr<KeptList> makeKeptJournal(Database &database, const ServerConfig &config)
{
    return std::make_unique<KeptList>(database, std::vector<std::string>(kJournalTables.begin(), kJournalTables.end()),
                                      journalEntries,
                                      KeptList::Limits{config.keptJournalBytes, config.keptListQuiet,
                                                       std::chrono::milliseconds(20)});
}

void registerAccountingRoutes(Router &router)
{
    router.get("/accounts", listAccounts);
    router.post("/accounts/bulk", bulkAddAccounts);
    router.post("/accounts", addAccount);
    router.del("/accounts/{id}", deleteAccount);

    // Literal paths first: they would also match "{id}".
    router.get("/journal-entries/counts", counts);
    router.get("/journal-entries/trial-balance", trialBalance);
    router.get("/journal-entries/account-statement/{id}", accountStatement);
    router.post("/journal-entries/finalize", finalizePeriod);
    router.get("/journal-entries", listEntries);
    router.post("/journal-entries", addEntry);
    router.put("/journal-entries/{id}", updateEntry);
    router.del("/journal-entries/{id}", deleteEntry);
}

} // namespace pubserver
