#include "backup_support.h"
#include "backups.h"

#include "crypto.h"
#include "http_support.h"
#include "json.h"
#include "schema.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace pubserver {

namespace fs = std::filesystem;
using namespace backup_detail;

namespace {
std::string quoteIdentifier(const std::string &name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string sqlValue(const Statement &row, int column)
{
    switch (row.columnType(column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(row.integer(column));
    case SQLITE_FLOAT: {
        const double value = row.real(column);
        if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        std::string out = text;
        // Kept a real when read back.
        if (out.find_first_of(".e") == std::string::npos) out += ".0";
        return out;
    }
    case SQLITE_BLOB: return "X'" + hexOf(row.blob(column)) + "'";
    default: {
        const std::string text = row.text(column);
        if (text.find('\0') != std::string::npos) return "CAST(X'" + hexOf(text) + "' AS TEXT)";
        // Written in place: a temporary string per character made dumps several times slower.
        std::string out;
        out.reserve(text.size() + 2);
        out += '\'';
        for (char c : text) {
            if (c == '\'') out += '\'';
            out += c;
        }
        out += '\'';
        return out;
    }
    }
}

// --- loading a dump into a scratch database ------------------------------------------------

// Only what a dump of ours holds: tables, indexes, rows, one transaction and the leading
// "PRAGMA foreign_keys=OFF". No ATTACH, triggers, views, functions (load_extension), reads,
// updates, deletes or other pragmas.
int authorizeDumpStatement(void *, int action, const char *first, const char *second, const char *, const char *)
{
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_REINDEX: // CREATE INDEX fills the new index
    case SQLITE_INSERT: return SQLITE_OK;
    // Reads happen inside the allowed statements (unique checks, index building); a
    // statement of its own that reads is a SELECT, refused above. Only what the dump itself
    // holds can be read: no other database can be attached.
    case SQLITE_READ: return SQLITE_OK;
    // CREATE TABLE fills in its row of the schema table; an UPDATE statement of the dump
    // is refused by the keyword check, and the schema table is read-only anyway.
    case SQLITE_UPDATE:
        return first && (sqlite3_stricmp(first, "sqlite_master") == 0 || sqlite3_stricmp(first, "sqlite_schema") == 0)
                   ? SQLITE_OK
                   : SQLITE_DENY;
    case SQLITE_TRANSACTION:
        return first && (sqlite3_stricmp(first, "BEGIN") == 0 || sqlite3_stricmp(first, "COMMIT") == 0) ? SQLITE_OK
                                                                                                        : SQLITE_DENY;
    case SQLITE_PRAGMA:
        return first && second && sqlite3_stricmp(first, "foreign_keys") == 0
                       && (sqlite3_stricmp(second, "OFF") == 0 || std::string(second) == "0")
                   ? SQLITE_OK
                   : SQLITE_DENY;
    default: return SQLITE_DENY;
    }
}

// The statement's first words, upper-cased, comments and blanks skipped.
std::string leadingWords(const char *sql, int count)
{
    std::string words;
    const char *p = sql;
    while (*p && count > 0) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            std::string word;
            while (*p && (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_'))
                word += char(std::toupper(static_cast<unsigned char>(*p++)));
            if (word.empty()) break;
            if (!words.empty()) words += ' ';
            words += word;
            --count;
        }
    }
    return words;
}

bool allowedStatement(const char *sql)
{
    const std::string words = leadingWords(sql, 3);
    for (const char *allowed :
         {"CREATE TABLE", "CREATE INDEX", "CREATE UNIQUE INDEX", "INSERT INTO", "BEGIN", "COMMIT", "END", "PRAGMA"})
        if (words == allowed || words.rfind(std::string(allowed) + " ", 0) == 0) return true;
    return false;
}

class RawDb
{
public:
    explicit RawDb(const fs::path &file)
    {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK)
            throw std::runtime_error("cannot open the scratch database");
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;
    sqlite3 *get() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

// `sql` is followed by a NUL byte, which SQLite is shown: given a text without one, it copies
// all the rest of it before parsing each statement (the whole dump in memory again for
// every row, and a restore time that grows with the square of its size).
} // namespace

void backup_detail::loadDump(const fs::path &scratch, std::string_view sql)
{
    if (sql.data()[sql.size()] != '\0') throw std::logic_error("a dump must be followed by a NUL byte");
    if (sql.find('\0') != std::string::npos) throw HttpError(400, std::string(kDamaged));
    RawDb db(scratch);
    // Before the first table: the restored file gives freed pages back, as a new one does.
    if (sqlite3_exec(db.get(), "PRAGMA auto_vacuum = INCREMENTAL;", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot prepare the scratch database");
    sqlite3_set_authorizer(db.get(), authorizeDumpStatement, nullptr);
    const char *tail = sql.data();
    const char *const end = tail + sql.size();
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        const int rc = sqlite3_prepare_v2(db.get(), tail, int(end - tail) + 1, &stmt, &next);
        if (rc != SQLITE_OK) {
            const bool refused = sqlite3_errcode(db.get()) == SQLITE_AUTH;
            logProblem(std::string("restore refused: ") + sqlite3_errmsg(db.get()));
            throw HttpError(400, std::string(refused ? kForbidden : kDamaged));
        }
        if (!stmt) break; // only blanks or comments were left
        struct Finalize
        {
            sqlite3_stmt *s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};
        if (!allowedStatement(sqlite3_sql(stmt))) throw HttpError(400, std::string(kForbidden));
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {}
        if (step != SQLITE_DONE) {
            logProblem(std::string("restore refused: ") + sqlite3_errmsg(db.get()));
            throw HttpError(400, std::string(kDamaged));
        }
        tail = next;
    }
    // A dump cut short leaves its transaction open.
    if (!sqlite3_get_autocommit(db.get())) throw HttpError(400, std::string(kDamaged));
}

namespace {
// Every table, index, view and trigger with its full text: a table that lost a foreign key
// or a constraint differs here even when its columns are the same.
std::set<std::vector<std::string>> schemaOf(Connection &c)
{
    std::set<std::vector<std::string>> schema;
    auto rows =
        c.query("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (rows.step())
        schema.insert({rows.text(0), rows.text(1), rows.text(2), rows.isNull(3) ? "" : rows.text(3)});
    return schema;
}

bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int length;
        std::uint32_t point;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + std::size_t(length) > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) return false;
            point = point << 6 | (next & 0x3F);
        }
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += std::size_t(length);
    }
    return true;
}

// Each value the server reads back: texts valid UTF-8 (the answers are JSON), no blobs (the
// server writes none), document bodies JSON objects it can write out again, numbers of
// documents and entries within their range, password hashes within the rounds range.
void checkValues(Connection &c)
{
    std::vector<std::string> tables;
    {
        auto rows =
            c.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (rows.step())
            tables.push_back(rows.text(0));
    }
    for (const std::string &table : tables) {
        auto rows = c.query("SELECT * FROM " + quoteIdentifier(table));
        const int columns = rows.columnCount();
        std::vector<std::string> names;
        for (int i = 0; i < columns; ++i)
            names.push_back(rows.columnName(i));
        while (rows.step()) {
            for (int i = 0; i < columns; ++i) {
                const int type = rows.columnType(i);
                if (type == SQLITE_BLOB) throw HttpError(400, std::string(kDamaged));
                if (type != SQLITE_TEXT) continue;
                const std::string text = rows.text(i);
                if (!validUtf8(text)) {
                    logProblem("restore refused: text that is not UTF-8 in " + table + "." + names[std::size_t(i)]);
                    throw HttpError(400, std::string(kDamaged));
                }
                if (names[std::size_t(i)] == "body") {
                    const Json body = parseJson(text);
                    if (!body.is_object() || !body.contains("id") || !body["id"].is_string())
                        throw HttpError(400, std::string(kDamaged));
                }
                if (table == "users" && names[std::size_t(i)] == "password_hash") {
                    const int rounds = crypto::passwordHashIterations(text);
                    if (rounds < crypto::kMinPasswordIterations || rounds > crypto::kMaxPasswordIterations)
                        throw HttpError(400, std::string(kDamaged));
                }
            }
        }
    }
    for (const auto &[table, column] :
         std::vector<std::pair<std::string, std::string>>{{"sales_invoices", "number"},
                                                          {"quotations", "number"},
                                                          {"sales_returns", "number"},
                                                          {"packing_lists", "number"},
                                                          {"purchase_invoices", "number"},
                                                          {"purchase_returns", "number"},
                                                          {"journal_entries", "entry_number"}}) {
        auto outside = c.query("SELECT 1 FROM " + table + " WHERE " + column + " IS NOT NULL AND (typeof(" + column
                                   + ") <> 'integer' OR " + column + " < 1 OR " + column + " > ?)",
                               std::int64_t(kMaxDocumentNumber));
        if (outside.step()) throw HttpError(400, std::string(kDamaged));
    }
}

bool hasTable(Connection &c, const char *name)
{
    return c.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", std::string(name)).step();
}
} // namespace

// The loaded dump must be a sound database of this server: intact, with our tables (after
// bringing an older schema up to date), someone who can sign in, and readable records.
void backup_detail::checkLoaded(const fs::path &scratch)
{
    Connection c(scratch);
    {
        auto check = c.query("PRAGMA integrity_check");
        if (!check.step() || check.text(0) != "ok") throw HttpError(400, std::string(kDamaged));
    }
    for (const char *required : {"schema_version", "users", "settings"})
        if (!hasTable(c, required)) throw HttpError(400, std::string(kForeign));
    try {
        migrateSchema(c);
    } catch (const DbError &error) {
        logProblem(std::string("restore refused: ") + error.what());
        const bool newer = std::string(error.what()).find("newer") != std::string::npos;
        throw HttpError(400, std::string(newer ? kNewer : kForeign));
    }
    Connection reference(":memory:");
    migrateSchema(reference);
    if (schemaOf(c) != schemaOf(reference)) throw HttpError(400, std::string(kForeign));
    // Rows pointing nowhere (a journal line without its account) would unbalance the
    // ledger; the dump's own "PRAGMA foreign_keys=OFF" let them in.
    if (c.query("PRAGMA foreign_key_check").step()) throw HttpError(400, std::string(kDamaged));

    if (!c.query("SELECT 1 FROM users WHERE role = 'admin' AND is_active = 1").step())
        throw HttpError(400, std::string(kNoAdministrator));
    checkValues(c);
}

void dumpDatabase(Connection &c, const std::function<void(std::string_view)> &sink)
{
    c.exec("BEGIN;");
    try {
        sink("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n");
        std::vector<std::pair<std::string, std::string>> tables;
        {
            auto rows = c.query("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
            while (rows.step())
                tables.emplace_back(rows.text(0), rows.text(1));
        }
        std::string line;
        for (const auto &[name, sql] : tables) {
            sink(sql + ";\n");
            auto rows = c.query("SELECT * FROM " + quoteIdentifier(name));
            while (rows.step()) {
                line = "INSERT INTO " + quoteIdentifier(name) + " VALUES(";
                for (int i = 0; i < rows.columnCount(); ++i) {
                    if (i) line += ',';
                    line += sqlValue(rows, i);
                }
                line += ");\n";
                sink(line);
            }
        }
        auto indexes = c.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid");
        while (indexes.step())
            sink(indexes.text(0) + ";\n");
        sink("COMMIT;\n");
        c.exec("COMMIT;");
    } catch (...) {
        try {
            c.exec("ROLLBACK;");
        } catch (...) {}
        throw;
    }
}

std::string dumpDatabase(Connection &c)
{
    std::string out;
    dumpDatabase(c, [&](std::string_view piece) { out += piece; });
    return out;
}

} // namespace pubserver
