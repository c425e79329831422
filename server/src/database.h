#pragma once
// Thin RAII layer over the SQLite C API. Values only ever reach SQL as bound parameters.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pubserver {

class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Null {};

class Statement
{
public:
    Statement(sqlite3 *db, std::string_view sql);
    // A statement of the connection's cache: reset and handed back on destruction.
    Statement(sqlite3 *db, sqlite3_stmt *cached, bool *inUse);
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
    int columnType(int column) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    std::string blob(int column) const;
    std::string text(int column) const;
    // The text in SQLite's own buffer: valid until the next step.
    std::string_view textView(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    bool *inUse_ = nullptr;  // set for a cached statement
};

// Writers of one database wait here in the order they came, each until the one before has
// committed or rolled back: no writer ever sleeps in SQLite's busy handler, whose growing
// back-off made the slowest saves many times slower than the average.
class WriteQueue
{
public:
    void enter();
    void leave();
    // Writers waiting for their turn (not counting the one writing).
    std::size_t waiting();

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ = 0;     // ticket of the next writer to arrive
    std::uint64_t serving_ = 0;  // ticket allowed to write
    std::thread::id writer_;     // the thread writing now
};

class Connection
{
public:
    explicit Connection(const std::filesystem::path &file);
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

    // Writers of this connection's transactions queue here (none: SQLite's own locking).
    void setWriteQueue(WriteQueue *queue) { writeQueue_ = queue; }
    WriteQueue *writeQueue() const { return writeQueue_; }

    static constexpr std::size_t kCachedStatements = 200;

private:
    struct Cached
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    sqlite3 *db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Cached>> cache_;
    WriteQueue *writeQueue_ = nullptr;
};

// BEGIN IMMEDIATE on construction (the write lock is taken up front, so that two writers
// wait for each other instead of failing on the upgrade), after the connection's turn in
// its write queue; rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &connection_;
    bool done_ = false;
    bool queued_ = false;
};

// Connections to one database file, handed out one per request and reused. A restore
// replaces the file while the server runs: `exclusively` waits until every lease is back,
// closes all connections and holds new leases until the work is done.
class Database
{
public:
    explicit Database(std::filesystem::path file);
    ~Database();

    class Lease
    {
    public:
        Lease(Database &owner, std::unique_ptr<Connection> connection);
        ~Lease();
        Lease(Lease &&) noexcept = default;
        Connection &operator*() const { return *connection_; }
        Connection *operator->() const { return connection_.get(); }

    private:
        Database *owner_;
        std::unique_ptr<Connection> connection_;
    };

    // Blocks while an exclusive section runs. A thread must not hold a lease while it asks
    // for a second one or enters `exclusively`.
    Lease acquire();
    const std::filesystem::path &file() const { return file_; }

    // Runs `work` with no connection of this object open (it may open its own to the
    // file, and replace the file); requests wait meanwhile.
    void exclusively(const std::function<void()> &work);

private:
    void release(std::unique_ptr<Connection> connection);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int leased_ = 0;
    bool exclusive_ = false;
    WriteQueue writers_;
};

} // namespace pubserver
