#pragma once
// Thin RAII layer over the SQLite C API. Values only ever reach SQL as bound parameters.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pubserver {

// How long a connection waits for another process's lock.
inline constexpr int kBusyTimeoutMs = 10000;

class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Null
{};

class Connection;
class TableVersions;
class WriteGroup;

class Statement
{
public:
    Statement(sqlite3 *db, std::string_view sql, Connection *owner = nullptr);
    // A statement of the connection's cache: reset and handed back on destruction.
    Statement(sqlite3 *db, sqlite3_stmt *cached, bool *inUse, Connection *owner = nullptr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    Statement &bind(int index, std::string_view value);
    Statement &bind(int index, const std::string &value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, std::int64_t(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, Null);
    template <typename T>
    Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bind(index, Null{});
    }

    // Next row: true while a row is available.
    bool step();
    // Runs the statement to its end.
    void run();

    bool isNull(int column) const;
    int columnCount() const;
    std::string columnName(int column) const;
    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    std::string blob(int column) const;
    std::string text(int column) const;
    // The text in SQLite's own buffer: valid until the next step.
    std::string_view textView(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;

private:
    friend class Connection;
    void release();
    void track(std::vector<Statement *> *registry);

    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    bool *inUse_ = nullptr; // set for a cached statement
    Connection *owner_ = nullptr; // told when a step may have ended a transaction
    // Set for a statement of a write group's connection, made through a requester's
    // connection: ended by the group when the requester's work ends.
    std::vector<Statement *> *registry_ = nullptr;
};

class Connection
{
public:
    // `mapped`: reads go through a memory map of the file (see the constructor); `vfs`:
    // SQLite's file layer by name (none: the system's).
    explicit Connection(const std::filesystem::path &file, bool mapped = true, const char *vfs = nullptr);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Prepared once per connection and kept (up to kCachedStatements texts); a text already
    // in use (a query inside the loop of the same query) gets a statement of its own.
    Statement prepare(std::string_view sql);
    // Runs one or more statements without parameters (schema, pragmas, transactions).
    void exec(const std::string &sql);

    template <typename... Args>
    Statement query(std::string_view sql, const Args &...args)
    {
        Statement stmt = prepare(sql);
        int index = 1;
        (stmt.bind(index++, args), ...);
        return stmt;
    }
    template <typename... Args>
    void run(std::string_view sql, const Args &...args)
    {
        query(sql, args...).run();
    }
    int changes() const;
    bool mapped() const { return mapped_; }
    sqlite3 *handle() const { return db_; }
    // False in autocommit mode (also after SQLite rolled a transaction back on an error).
    bool inTransaction() const;

    // Transactions of this connection join this group (none: a transaction of its own).
    void setWriteGroup(WriteGroup *group) { writeGroup_ = group; }
    WriteGroup *writeGroup() const { return writeGroup_; }
    // While a grouped transaction runs, every statement goes to the group's connection.
    void redirectTo(Connection *writer) { target_ = writer; }
    // Ends the redirection; statements of it still alive are reset and can no longer step.
    void endRedirect();
    // Commits of this connection raise the versions of the tables they changed.
    void reportChangesTo(TableVersions *versions);
    // After a statement: once no transaction is open, what was changed is reported.
    void afterStatement();

    static constexpr std::size_t kCachedStatements = 200;

private:
    struct Cached
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    sqlite3 *db_ = nullptr;
    bool mapped_;
    std::unordered_map<std::string, std::unique_ptr<Cached>> cache_;
    WriteGroup *writeGroup_ = nullptr;
    Connection *target_ = nullptr;
    std::vector<Statement *> redirected_;
    static void rowChanged(void *connection, int op, const char *database, const char *table, long long row);
    TableVersions *versions_ = nullptr;
    std::vector<std::string> touched_; // tables changed since the last report
    std::int64_t rowsSeen_ = 0; // row changes the hook saw since then
    std::int64_t reportedTotal_ = 0; // sqlite3_total_changes64 at the last report
};

} // namespace pubserver
