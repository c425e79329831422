/*
 * Builds the SQL that reads and writes the rows of a document table, splicing in only table names,
 * plain body keys and fixed clauses and binding the values as parameters. A write stores the body
 * together with its keys, and works out the flag and lookup columns from that same body, so that
 * searches by column agree with the JSON. Reads that return parsed JSON add to a count per table
 * shared by the whole process; those that hand back a Statement leave the stepping and parsing to
 * the caller, and are not counted.
 */
#include "document_store.h"

#include "document_keys.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace pubserver {

namespace {
std::string t(const Table &table)
{
    return table.name;
}

// seq breaks ties, so records with the same number or date keep a fixed order. SQLite sorts NULL
// lowest: unnumbered records come last under NewestNumberFirst, undated ones first under ByDate.
std::string orderClause(Order order)
{
    switch (order) {
    case Order::NewestNumberFirst: return " ORDER BY number DESC, seq DESC";
    case Order::ByDate: return " ORDER BY date, seq";
    case Order::Inserted: break;
    }
    return " ORDER BY seq";
}

// Guards parsedCounts, which stores on different connections and threads share.
std::mutex parsedMutex;
std::map<std::string, std::uint64_t, std::less<>> parsedCounts;

void countParsed(const Table &table, std::uint64_t bodies)
{
    // An empty read takes no lock and makes no entry.
    if (bodies == 0) return;
    std::lock_guard lock(parsedMutex);
    parsedCounts[table.name] += bodies;
}

// The text of `key` in a body as SQL: the indexed column that holds it, else read from the
// body (by SQLite, without parsing it here).
std::string bodyKey(const Table &table, const char *key)
{
    const std::string_view name(key);
    // Comes before the check of the name, since the lookup key itself never enters the SQL text.
    if (table.lookup && name == table.lookup) return "lookup";
    // The key becomes part of the SQL text, so only letters and digits pass: "categoryId" does,
    // "cost_" throws. The unsigned char matters, as isalnum is undefined for negative values.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c); }))
        throw std::logic_error("a body key in SQL must be a plain name");
    // A body without the key gives NULL, which equals nothing, so its row is left out.
    return "json_extract(body, '$." + std::string(name) + "')";
}

// The body's text under the table's lookup key; none when it holds another kind of value.
std::optional<std::string> lookupOf(const Table &table, const Json &body)
{
    // table.lookup may be null; callers test it first.
    auto it = body.find(table.lookup);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::uint64_t DocumentStore::parsedBodies(const Table &table)
{
    std::lock_guard lock(parsedMutex);
    auto it = parsedCounts.find(std::string_view(table.name));
    return it == parsedCounts.end() ? 0 : it->second;
}

Statement DocumentStore::bodies(const Table &table, Order order)
{
    return c_.query("SELECT body FROM " + t(table) + orderClause(order));
}

std::vector<Json> DocumentStore::list(const Table &table, Order order)
{
    auto stmt = bodies(table, order);
    std::vector<Json> out;
    // Each body is parsed before the next step, because SQLite's column text lasts only until
    // then.
    while (stmt.step())
        out.push_back(parseStoredJson(stmt.textView(0)));
    countParsed(table, out.size());
    return out;
}

std::vector<Json> DocumentStore::listWhere(const Table &table, const std::vector<BodyKeyIs> &conditions)
{
    std::string sql = "SELECT body FROM " + t(table);
    // Placeholders are added in the order of `conditions`, and the binding loop below relies on
    // it: conditions[0] is parameter 1. With no conditions there is no WHERE and the whole table
    // is read.
    for (std::size_t i = 0; i < conditions.size(); ++i)
        sql += (i == 0 ? " WHERE " : " AND ") + bodyKey(table, conditions[i].key) + " = ?";
    Statement stmt = c_.prepare(sql + " ORDER BY seq");
    for (std::size_t i = 0; i < conditions.size(); ++i)
        stmt.bind(int(i) + 1, conditions[i].value);
    std::vector<Json> out;
    while (stmt.step())
        out.push_back(parseStoredJson(stmt.textView(0)));
    countParsed(table, out.size());
    return out;
}

std::optional<Json> DocumentStore::find(const Table &table, const std::string &id)
{
    auto stmt = c_.query("SELECT body FROM " + t(table) + " WHERE id = ?", id);
    if (!stmt.step()) return std::nullopt;
    // Counted before parsing, whereas the list reads count once all their bodies have parsed.
    countParsed(table, 1);
    return parseStoredJson(stmt.text(0));
}

bool DocumentStore::exists(const Table &table, const std::string &id)
{
    return c_.query("SELECT 1 FROM " + t(table) + " WHERE id = ?", id).step();
}

Statement DocumentStore::flagged(const Table &table, bool set)
{
    return c_.query("SELECT body FROM " + t(table) + " WHERE flag = ? ORDER BY seq", std::int64_t(set ? 1 : 0));
}

// The column names, the placeholders and the binds must keep one order: six fixed columns, then
// flag, lookup and entry_id where they apply. With a flag, no lookup and an entry, flag is
// parameter 7 and entry_id 8.
void DocumentStore::insert(const Table &table, const std::string &id, const Json &body, const RecordKeys &keys)
{
    std::string sql = "INSERT INTO " + t(table) + " (id, body, number, party_id, date, source_id";
    if (table.flag) sql += ", flag";
    if (table.lookup) sql += ", lookup";
    // Named only when set: a file's older schema steps write records without the column, and
    // a record's entry stays known whoever writes its row.
    if (keys.entryId) sql += ", entry_id";
    sql += ") VALUES (?, ?, ?, ?, ?, ?";
    if (table.flag) sql += ", ?";
    if (table.lookup) sql += ", ?";
    if (keys.entryId) sql += ", ?";
    sql += ")";
    Statement stmt = c_.prepare(sql);
    stmt.bind(1, id).bind(2, body.dump()).bind(3, keys.number).bind(4, keys.partyId).bind(5, keys.date);
    stmt.bind(6, keys.sourceId);
    int next = 7;
    if (table.flag) stmt.bind(next++, std::int64_t(isFlagSet(body, table.flag)));
    if (table.lookup) stmt.bind(next++, lookupOf(table, body));
    if (keys.entryId) stmt.bind(next, *keys.entryId);
    stmt.run();
}

// Number, party, date and source are rewritten even when `keys` leaves them empty, so a caller
// must pass the ones to keep; an unset entryId leaves the stored entry_id alone.
bool DocumentStore::update(const Table &table, const std::string &id, const Json &body, const RecordKeys &keys)
{
    std::string sql = "UPDATE " + t(table) + " SET body = ?, number = ?, party_id = ?, date = ?, source_id = ?";
    if (table.flag) sql += ", flag = ?";
    if (table.lookup) sql += ", lookup = ?";
    if (keys.entryId) sql += ", entry_id = ?";
    sql += " WHERE id = ?";
    Statement stmt = c_.prepare(sql);
    stmt.bind(1, body.dump()).bind(2, keys.number).bind(3, keys.partyId).bind(4, keys.date).bind(5, keys.sourceId);
    int next = 6;
    if (table.flag) stmt.bind(next++, std::int64_t(isFlagSet(body, table.flag)));
    if (table.lookup) stmt.bind(next++, lookupOf(table, body));
    if (keys.entryId) stmt.bind(next++, *keys.entryId);
    // The id comes last, after the optional columns: with only a lookup, that is parameter 6 and
    // the id 7.
    stmt.bind(next, id).run();
    // SQLite counts a matched row even when its values stay the same, so 0 means no such id. Read
    // before another statement changes the count.
    return c_.changes() > 0;
}

std::optional<std::string> DocumentStore::entryOf(const Table &table, const std::string &id)
{
    if (!tables::posts(table)) return std::nullopt;
    auto stmt = c_.query("SELECT entry_id FROM " + t(table) + " WHERE id = ?", id);
    if (!stmt.step() || stmt.isNull(0)) return std::nullopt;
    return stmt.text(0);
}

bool DocumentStore::remove(const Table &table, const std::string &id)
{
    c_.run("DELETE FROM " + t(table) + " WHERE id = ?", id);
    return c_.changes() > 0;
}

// An id in the list that another source brought stays, as both columns must match. It opens no
// transaction, so the deletes are atomic only within the caller's.
void DocumentStore::removeDerived(const Table &table, const std::string &sourceId, const std::vector<std::string> &ids)
{
    for (const std::string &id : ids)
        c_.run("DELETE FROM " + t(table) + " WHERE id = ? AND source_id = ?", id, sourceId);
}

std::int64_t DocumentStore::nextNumber(const Table &table)
{
    auto stmt = c_.query("SELECT MAX(number) FROM " + t(table));
    // MAX over no rows, or over NULL numbers alone, still gives one row holding NULL; that is the
    // case that starts at 1.
    if (!stmt.step() || stmt.isNull(0)) return 1;
    // Nothing is reserved, so the number holds only while no other writer inserts. Gaps stay but a
    // removed highest number returns: 1, 2, 5 gives 6, and 3 once 5 is removed.
    return stmt.integer(0) + 1;
}

std::vector<Json> DocumentStore::listBySource(const Table &table, const std::string &sourceId)
{
    auto stmt = c_.query("SELECT body FROM " + t(table) + " WHERE source_id = ? ORDER BY seq", sourceId);
    std::vector<Json> out;
    while (stmt.step())
        out.push_back(parseStoredJson(stmt.text(0)));
    countParsed(table, out.size());
    return out;
}

std::optional<std::string> originalInvoiceOf(const Json &returnDocument)
{
    if (!returnDocument.is_object()) return std::nullopt;
    // A spelling that holds something other than text is passed over for the next one.
    for (const char *key : document_keys::originalInvoiceId)
        if (auto it = returnDocument.find(key); it != returnDocument.end() && it->is_string())
            return it->get<std::string>();
    return std::nullopt;
}

bool DocumentStore::numberTaken(const Table &table, std::int64_t number, const std::string &exceptId)
{
    // Leaving out exceptId lets a record be saved again under its own number.
    return c_.query("SELECT 1 FROM " + t(table) + " WHERE number = ? AND id <> ?", number, exceptId).step();
}

} // namespace pubserver
