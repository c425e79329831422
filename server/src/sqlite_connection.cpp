#include "sqlite_connection.h"

#include "page_cache.h"
#include "shared_map_vfs.h"
#include "switches.h"
#include "table_versions.h"

#include <sqlite3.h>

#include <algorithm>

namespace pubserver {

namespace {
[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
} // namespace

Statement::Statement(sqlite3 *db, std::string_view sql, Connection *owner) : db_(db), owner_(owner)
{
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) fail(db_, "prepare");
}

Statement::Statement(sqlite3 *db, sqlite3_stmt *cached, bool *inUse, Connection *owner)
    : db_(db), stmt_(cached), inUse_(inUse), owner_(owner)
{
    *inUse_ = true;
}

Statement::~Statement()
{
    if (registry_) std::erase(*registry_, this);
    release();
}

void Statement::release()
{
    if (!stmt_) return;
    if (inUse_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        *inUse_ = false;
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
    inUse_ = nullptr;
}

void Statement::track(std::vector<Statement *> *registry)
{
    registry_ = registry;
    registry_->push_back(this);
}

Statement::Statement(Statement &&other) noexcept
    : db_(other.db_), stmt_(other.stmt_), inUse_(other.inUse_), owner_(other.owner_), registry_(other.registry_)
{
    other.stmt_ = nullptr;
    other.inUse_ = nullptr;
    other.registry_ = nullptr;
    if (registry_) std::replace(registry_->begin(), registry_->end(), &other, this);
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
    // Reset by its write group after the work it belonged to had ended.
    if (!stmt_) throw DbError("step: the statement's transaction has ended");
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (owner_) owner_->afterStatement();
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run()
{
    while (step()) {}
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}
std::string Statement::columnName(int column) const
{
    const char *name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}
int Statement::columnType(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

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

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}
double Statement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

Connection::Connection(const std::filesystem::path &file, bool mapped, const char *vfs) : mapped_(mapped)
{
    installPageCache();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (mapped && !vfs && switchedOn(kSharedMapSwitch)) vfs = sharedMapVfs();
    if (sqlite3_open_v2(file.c_str(), &db_, flags, vfs) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    exec("PRAGMA foreign_keys = ON;");
    // Every commit synced to disk before it is answered, also in WAL mode (whose
    // default in some builds is NORMAL, which may lose the last commits on a power cut).
    exec("PRAGMA synchronous = FULL;");
    // Reads through a memory map of the file: lists read in an index's order (the newest
    // number first) touch the table's pages out of order, and a read call per page made
    // the 50,000 sales invoices take 1.6 s to read instead of 0.1 s. The pages are the
    // system's file cache, and the map one for all reading connections, kept across commits
    // (shared_map_vfs.cpp). Writers (with a file layer of their own) and the small reads of
    // write requests go without: they read few pages.
    if (mapped) exec("PRAGMA mmap_size = " + std::to_string(kSharedMapBytes) + ";");
}

Connection::~Connection()
{
    for (auto &[sql, cached] : cache_)
        sqlite3_finalize(cached->stmt);
    sqlite3_close_v2(db_);
}

Statement Connection::prepare(std::string_view sql)
{
    if (target_) {
        Statement stmt = target_->prepare(sql);
        stmt.track(&redirected_);
        return stmt;
    }
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end()) {
        if (it->second->inUse) return Statement(db_, sql, this);
        return Statement(db_, it->second->stmt, &it->second->inUse, this);
    }
    if (cache_.size() >= kCachedStatements) return Statement(db_, sql, this);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail(db_, "prepare");
    auto cached = std::make_unique<Cached>();
    cached->stmt = stmt;
    Cached &entry = *cached;
    cache_.emplace(std::string(sql), std::move(cached));
    return Statement(db_, entry.stmt, &entry.inUse, this);
}

void Connection::exec(const std::string &sql)
{
    if (target_) return target_->exec(sql);
    char *error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    afterStatement();
    if (rc != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("exec: " + message);
    }
}

void Connection::reportChangesTo(TableVersions *versions)
{
    versions_ = versions;
    touched_.clear();
    rowsSeen_ = 0;
    reportedTotal_ = sqlite3_total_changes64(db_);
    sqlite3_update_hook(db_, versions ? &Connection::rowChanged : nullptr, versions ? this : nullptr);
}

void Connection::rowChanged(void *connection, int, const char *, const char *table, long long)
{
    auto &c = *static_cast<Connection *>(connection);
    ++c.rowsSeen_;
    if (std::find(c.touched_.begin(), c.touched_.end(), table) == c.touched_.end()) c.touched_.emplace_back(table);
}

void Connection::afterStatement()
{
    if (!versions_ || sqlite3_get_autocommit(db_) == 0) return;
    const std::int64_t total = sqlite3_total_changes64(db_);
    if (total == reportedTotal_ && touched_.empty()) return;
    // Rows changed that the hook did not see (a table emptied whole skips it): any table
    // may have changed.
    if (total - reportedTotal_ > rowsSeen_)
        versions_->changedAll();
    else
        versions_->changed(touched_);
    touched_.clear();
    rowsSeen_ = 0;
    reportedTotal_ = total;
}

int Connection::changes() const
{
    return target_ ? target_->changes() : sqlite3_changes(db_);
}

bool Connection::inTransaction() const
{
    return target_ ? target_->inTransaction() : sqlite3_get_autocommit(db_) == 0;
}

void Connection::endRedirect()
{
    // A statement kept past the end of the work (read before the commit, destroyed after
    // it) must not touch the group's connection while the next writer uses it.
    for (Statement *stmt : redirected_) {
        stmt->release();
        stmt->registry_ = nullptr;
    }
    redirected_.clear();
    target_ = nullptr;
}

} // namespace pubserver
