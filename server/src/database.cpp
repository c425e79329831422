#include "database.h"

#include <sqlite3.h>

namespace pubserver {

namespace {
[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
} // namespace

Statement::Statement(sqlite3 *db, std::string_view sql) : db_(db)
{
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(db_, "prepare");
}

Statement::Statement(sqlite3 *db, sqlite3_stmt *cached, bool *inUse) : db_(db), stmt_(cached), inUse_(inUse)
{
    *inUse_ = true;
}

Statement::~Statement()
{
    if (!stmt_) return;
    if (inUse_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        *inUse_ = false;
    } else {
        sqlite3_finalize(stmt_);
    }
}

Statement::Statement(Statement &&other) noexcept : db_(other.db_), stmt_(other.stmt_), inUse_(other.inUse_)
{
    other.stmt_ = nullptr;
    other.inUse_ = nullptr;
}

Statement &Statement::bind(int index, std::string_view value)
{
    if (sqlite3_bind_text(stmt_, index, value.data(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement &Statement::bind(int index, Null)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run()
{
    while (step()) {
    }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Statement::columnName(int column) const
{
    const char *name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}
int Statement::columnType(int column) const { return sqlite3_column_type(stmt_, column); }

std::string Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return data ? std::string(data, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string_view Statement::textView(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return data ? std::string_view(data, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

Connection::Connection(const std::filesystem::path &file)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
    exec("PRAGMA foreign_keys = ON;");
    // Reads through a memory map of the file: lists read in an index's order (the newest
    // number first) touch the table's pages out of order, and a read call per page made
    // the 50,000 sales invoices take 1.6 s to read instead of 0.1 s. The pages are the
    // system's file cache, shared by all connections.
    exec("PRAGMA mmap_size = 1073741824;");
}

Connection::~Connection()
{
    for (auto &[sql, cached] : cache_) sqlite3_finalize(cached->stmt);
    sqlite3_close_v2(db_);
}

Statement Connection::prepare(std::string_view sql)
{
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end()) {
        if (it->second->inUse) return Statement(db_, sql);
        return Statement(db_, it->second->stmt, &it->second->inUse);
    }
    if (cache_.size() >= kCachedStatements) return Statement(db_, sql);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail(db_, "prepare");
    auto cached = std::make_unique<Cached>();
    cached->stmt = stmt;
    Cached &entry = *cached;
    cache_.emplace(std::string(sql), std::move(cached));
    return Statement(db_, entry.stmt, &entry.inUse);
}

void Connection::exec(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("exec: " + message);
    }
}

int Connection::changes() const { return sqlite3_changes(db_); }

void WriteQueue::enter()
{
    std::unique_lock lock(mutex_);
    // A second transaction of the thread that writes would wait for itself for ever.
    if (next_ != serving_ && writer_ == std::this_thread::get_id())
        throw DbError("a transaction inside a transaction of the same thread");
    const std::uint64_t ticket = next_++;
    turn_.wait(lock, [&] { return serving_ == ticket; });
    writer_ = std::this_thread::get_id();
}

void WriteQueue::leave()
{
    std::lock_guard lock(mutex_);
    writer_ = std::thread::id();
    ++serving_;
    turn_.notify_all();
}

std::size_t WriteQueue::waiting()
{
    std::lock_guard lock(mutex_);
    return next_ > serving_ ? std::size_t(next_ - serving_ - 1) : 0;
}

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    if (WriteQueue *queue = connection_.writeQueue()) {
        queue->enter();
        queued_ = true;
    }
    try {
        connection_.exec("BEGIN IMMEDIATE;");
    } catch (...) {
        if (queued_) connection_.writeQueue()->leave();
        throw;
    }
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            connection_.exec("ROLLBACK;");
        } catch (...) {
        }
    }
    if (queued_) connection_.writeQueue()->leave();
}

void Transaction::commit()
{
    connection_.exec("COMMIT;");
    done_ = true;
    // The next writer need not wait while this one writes its answer.
    if (queued_) connection_.writeQueue()->leave();
    queued_ = false;
}

Database::Database(std::filesystem::path file) : file_(std::move(file)) {}
Database::~Database() = default;

Database::Lease::Lease(Database &owner, std::unique_ptr<Connection> connection)
    : owner_(&owner), connection_(std::move(connection))
{
}

Database::Lease::~Lease()
{
    if (connection_) owner_->release(std::move(connection_));
}

Database::Lease Database::acquire()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        ++leased_;
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    try {
        auto connection = std::make_unique<Connection>(file_);
        connection->setWriteQueue(&writers_);
        return Lease(*this, std::move(connection));
    } catch (...) {
        std::lock_guard lock(mutex_);
        --leased_;
        changed_.notify_all();
        throw;
    }
}

void Database::release(std::unique_ptr<Connection> connection)
{
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
    --leased_;
    changed_.notify_all();
}

void Database::exclusively(const std::function<void()> &work)
{
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        exclusive_ = true;  // from here no new lease is handed out
        changed_.wait(lock, [this] { return leased_ == 0; });
        closing.swap(idle_);
    }
    struct Reopen
    {
        Database &db;
        ~Reopen()
        {
            std::lock_guard lock(db.mutex_);
            db.exclusive_ = false;
            db.changed_.notify_all();
        }
    } reopen{*this};
    closing.clear();  // the last connection to close checkpoints and removes the WAL
    work();
}

} // namespace pubserver
