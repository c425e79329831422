#include "schema.h"

#include <string>

namespace pubserver {

namespace {
std::string documentTable(const Table &table)
{
    const std::string name = table.name;
    // "seq" keeps the order of insertion (an explicit key, so that it survives VACUUM and
    // dumps); "body" is the record's JSON as the client sent it.
    std::string sql = "CREATE TABLE " + name + " (\n"
                      "  seq INTEGER PRIMARY KEY,\n"
                      "  id TEXT NOT NULL UNIQUE,\n"
                      "  body TEXT NOT NULL,\n"
                      "  number INTEGER,\n"
                      "  party_id TEXT,\n"
                      "  date TEXT,\n"
                      "  source_id TEXT\n"
                      ");\n";
    if (table.numbered)
        sql += "CREATE UNIQUE INDEX " + name + "_number ON " + name + "(number);\n";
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
    for (const Table &table : tables::all) sql += documentTable(table);
    c.exec(sql);
    c.run("INSERT INTO schema_version (version) VALUES (?)", kSchemaVersion);
}
} // namespace

void prepareSchema(Connection &c)
{
    c.exec("PRAGMA journal_mode = WAL;");
    Transaction tx(c);
    auto exists = c.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    if (!exists.step()) {
        createVersion1(c);
    } else {
        auto version = c.query("SELECT MAX(version) FROM schema_version");
        const std::int64_t v = version.step() ? version.integer(0) : 0;
        if (v > kSchemaVersion)
            throw DbError("the database was written by a newer server (schema " + std::to_string(v) + ")");
        // Later versions add their upgrade steps here, one per version.
    }
    tx.commit();
}

} // namespace pubserver
