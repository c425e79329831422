#include "schema.h"

#include "json.h"
#include "ledger.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace pubserver {

namespace {
std::string documentTable(const Table &table)
{
    const std::string name = table.name;
    // "seq" keeps the order of insertion (an explicit key, so that it survives VACUUM and
    // dumps); "body" is the record's JSON as the client sent it.
    std::string sql = "CREATE TABLE " + name
                      + " (\n"
                        "  seq INTEGER PRIMARY KEY,\n"
                        "  id TEXT NOT NULL UNIQUE,\n"
                        "  body TEXT NOT NULL,\n"
                        "  number INTEGER,\n"
                        "  party_id TEXT,\n"
                        "  date TEXT,\n"
                        "  source_id TEXT\n"
                        ");\n";
    if (table.numbered) sql += "CREATE UNIQUE INDEX " + name + "_number ON " + name + "(number);\n";
    sql += "CREATE INDEX " + name + "_party ON " + name + "(party_id);\n";
    sql += "CREATE INDEX " + name + "_source ON " + name + "(source_id);\n";
    return sql;
}

void createVersion1(Connection &c)
{
    std::string sql = "CREATE TABLE schema_version (version INTEGER NOT NULL);\n"
                      "CREATE TABLE users (\n"
                      "  seq INTEGER PRIMARY KEY,\n"
                      "  id TEXT NOT NULL UNIQUE,\n"
                      "  username TEXT NOT NULL UNIQUE,\n"
                      "  password_hash TEXT NOT NULL,\n"
                      "  display_name TEXT NOT NULL,\n"
                      "  role TEXT NOT NULL,\n"
                      "  is_active INTEGER NOT NULL,\n"
                      "  permissions TEXT NOT NULL\n"
                      ");\n"
                      "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n";
    for (const Table &table : tables::all)
        sql += documentTable(table);
    c.exec(sql);
    c.run("INSERT INTO schema_version (version) VALUES (1)");
}

void upgradeToVersion2(Connection &c)
{
    std::string sql = documentTable(tables::employees) + documentTable(tables::employeeTransactions)
                      + documentTable(tables::attendance);
    sql += "CREATE UNIQUE INDEX attendance_day ON attendance(party_id, date);\n";
    c.exec(sql);
}

// Treasury and bank movements, the chart of accounts and the journal.
void upgradeToVersion3(Connection &c)
{
    c.exec(documentTable(tables::houseMovements) + documentTable(tables::bankMovements));
    ledger::createLedger(c);
}

// Tokens issued up to tokens_valid_after (unix seconds) are refused, set when the password
// changes or the account is deactivated; but the token whose "jti" is kept_token_id, the
// session that changed its own password, stays.
void upgradeToVersion4(Connection &c)
{
    c.exec("ALTER TABLE users ADD COLUMN tokens_valid_after INTEGER NOT NULL DEFAULT 0;\n"
           "ALTER TABLE users ADD COLUMN kept_token_id TEXT NOT NULL DEFAULT '';");
}

// A save no longer reads a whole table: the highest entry number comes from an index, and
// the earlier returns of an invoice are found through source_id, which holds the invoice a
// return takes back from (filled in here for the returns already stored).
void upgradeToVersion5(Connection &c)
{
    c.exec("CREATE INDEX journal_entries_number ON journal_entries(entry_number);");
    for (const Table *table : {&tables::salesReturns, &tables::purchaseReturns}) {
        std::vector<std::pair<std::int64_t, std::string>> links;
        {
            auto rows = c.query(std::string("SELECT seq, body FROM ") + table->name);
            while (rows.step()) {
                const Json body = Json::parse(rows.text(1), nullptr, false);
                if (auto invoice = originalInvoiceOf(body)) links.emplace_back(rows.integer(0), *invoice);
            }
        }
        for (const auto &[seq, invoice] : links)
            c.run(std::string("UPDATE ") + table->name + " SET source_id = ? WHERE seq = ?", invoice, seq);
    }
}

// The client movements and the house treasury are listed whole by date, then as saved. The
// index holds the rows in that order with their bodies: read in date order through the table
// itself, every row is a lookup of its own (41 ms for 85,000 client movements, against 12 ms
// through the index alone, and 30-80 ms for sorting them per request without any index), for
// about 7% more file.
void upgradeToVersion6(Connection &c)
{
    c.exec("CREATE INDEX client_movements_date ON client_movements(date, seq, body);\n"
           "CREATE INDEX house_movements_date ON house_movements(date, seq, body);");
}

// The suppliers' and the clients' lists read only their own rows, through an index holding
// them in the list's order with their bodies, instead of parsing every party's body to test
// its flag (filled in here from the bodies already stored).
void upgradeToVersion7(Connection &c)
{
    for (const Table *table : {&tables::clients}) {
        const std::string name = table->name;
        c.exec("ALTER TABLE " + name + " ADD COLUMN flag INTEGER NOT NULL DEFAULT 0;\n");
        std::vector<std::int64_t> flagged;
        {
            auto rows = c.query("SELECT seq, body FROM " + name);
            while (rows.step())
                if (isFlagSet(Json::parse(rows.textView(1), nullptr, false), table->flag))
                    flagged.push_back(rows.integer(0));
        }
        for (const std::int64_t seq : flagged)
            c.run("UPDATE " + name + " SET flag = 1 WHERE seq = ?", seq);
        c.exec("CREATE INDEX " + name + "_flag ON " + name + "(flag, seq, body);");
    }
}

// The party and treasury movements a record brings are found through their ids, made from
// the record's (`derived_ids`): their index by source wrote a random page on every save.
void upgradeToVersion8(Connection &c)
{
    c.exec("DROP INDEX IF EXISTS client_movements_source;\n"
           "DROP INDEX IF EXISTS house_movements_source;");
}

// The journal entry a record posted is found through the record's own row (entry_id, filled
// in here for the entries already posted): the entries' index by source wrote a random page
// on every save, the clients' ids being random. Every path removes a record's entry before
// it posts again, so a record has one at most.
void upgradeToVersion9(Connection &c)
{
    for (const Table *table : tables::posting) {
        const std::string name = table->name;
        c.exec("ALTER TABLE " + name + " ADD COLUMN entry_id TEXT;");
        c.exec("UPDATE " + name + " SET entry_id = (SELECT e.id FROM journal_entries e WHERE e.source_id = " + name
               + ".id AND e.kind = 'auto' ORDER BY e.seq DESC LIMIT 1);");
    }
    c.exec("DROP INDEX IF EXISTS journal_entries_source;");
}

// A category's rename reaches its own books through their "lookup" column, instead of parsing
// every book inside its write (filled in here from the bodies already stored). A column kept
// in step rather than an index of the body's key: a book's stock changes with every document
// saved, and an index of the body would be written anew each time; a restore's scratch file
// trusts no function of its schema, either. A file brought back to an older version by hand
// may still hold the column.
void upgradeToVersion10(Connection &c)
{
    for (const Table *table : {&tables::books}) {
        const std::string name = table->name;
        if (!c.query("SELECT 1 FROM pragma_table_info(?) WHERE name = 'lookup'", name).step())
            c.exec("ALTER TABLE " + name + " ADD COLUMN lookup TEXT;");
        const std::string key = std::string("'$.") + table->lookup + "'";
        c.exec("UPDATE " + name + " SET lookup = CASE WHEN json_type(body, " + key
               + ") = 'text' THEN json_extract(body, " + key + ") END;");
        c.exec("CREATE INDEX IF NOT EXISTS " + name + "_lookup ON " + name + "(lookup);");
    }
}

// Upgrade steps: entry i brings version i + 1 to version i + 2. A new file is made as
// version 1 and then runs every step, so new and upgraded files end up alike.
using Upgrade = void (*)(Connection &);
constexpr Upgrade kUpgrades[] = {upgradeToVersion2, upgradeToVersion3, upgradeToVersion4,
                                 upgradeToVersion5, upgradeToVersion6, upgradeToVersion7,
                                 upgradeToVersion8, upgradeToVersion9, upgradeToVersion10};
static_assert(std::size(kUpgrades) == kSchemaVersion - 1, "one upgrade step per schema version");

bool hasVersionTable(Connection &c)
{
    return c.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'").step();
}

std::int64_t storedVersion(Connection &c)
{
    auto version = c.query("SELECT MAX(version) FROM schema_version");
    return version.step() ? version.integer(0) : 0;
}
} // namespace

void migrateSchema(Connection &c)
{
    Transaction tx(c);
    if (!hasVersionTable(c)) createVersion1(c);
    const std::int64_t v = storedVersion(c);
    if (v > kSchemaVersion)
        throw DbError("the database was written by a newer server (schema " + std::to_string(v) + ")");
    if (v < 1) throw DbError("the database has no schema version");
    for (std::int64_t next = v + 1; next <= kSchemaVersion; ++next)
        kUpgrades[next - 2](c);
    if (v < kSchemaVersion) c.run("UPDATE schema_version SET version = ?", std::int64_t(kSchemaVersion));
    tx.commit();
}

void prepareSchema(Connection &c)
{
    // Takes effect only in a file without tables yet (see switchToGivingPagesBack).
    c.exec("PRAGMA auto_vacuum = INCREMENTAL;");
    c.exec("PRAGMA journal_mode = WAL;");
    migrateSchema(c);
}

bool givesPagesBack(Connection &c)
{
    auto mode = c.query("PRAGMA auto_vacuum");
    return mode.step() && mode.integer(0) == 2;
}

void switchToGivingPagesBack(Connection &c)
{
    c.exec("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;");
}

namespace {
std::uint64_t pragmaNumber(Connection &c, const char *pragma)
{
    auto row = c.query(pragma);
    return row.step() ? std::uint64_t(std::max<std::int64_t>(0, row.integer(0))) : std::uint64_t(0);
}
} // namespace

std::uint64_t pageSize(Connection &c)
{
    return pragmaNumber(c, "PRAGMA page_size");
}

std::uint64_t freePageBytes(Connection &c)
{
    return pragmaNumber(c, "PRAGMA freelist_count") * pageSize(c);
}

void giveBackFreePages(Connection &c, std::uint64_t pages)
{
    c.exec("PRAGMA incremental_vacuum(" + std::to_string(pages) + ");");
}

} // namespace pubserver
