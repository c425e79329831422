#pragma once
// Thin RAII layer over the SQLite C API. Values only ever reach SQL as bound parameters.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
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

struct Null
{};

class Connection;

// A version per table of one database file, raised after every commit that changed the
// table (and all of them after a change no row hook saw, such as a table emptied whole, or
// the file replaced). Raised before the writer is answered, so that a value read before a
// read began tells whether what it read may since have changed.
class TableVersions
{
public:
    std::uint64_t of(std::string_view table);
    void changed(const std::vector<std::string> &tables);
    void changedAll();

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::uint64_t> tables_;
    std::uint64_t all_ = 0;
};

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

// Writers of one database wait here in the order they came, each until the one before has
// committed or rolled back: no writer ever sleeps in SQLite's busy handler, whose growing
// back-off made the slowest saves many times slower than the average.
class WriteQueue
{
public:
    // A writer whose work the one holding the turn before it may run on its own thread
    // (`WriteGroup::run`): handing the turn to a sleeping thread costs each writer a wake-up,
    // a fifth of a save's time in the turn.
    struct Lent
    {
        std::uint64_t ticket = 0;
        Lent *next = nullptr;
        bool claimed = false;
        bool done = false;
    };

    void enter();
    // Waits like `enter`. True: the turn is this thread's. False: the writer before took the
    // work over, and has marked it done.
    bool enterOrLend(Lent &work);
    // For the writer holding the turn: when the next ticket's writer lent its work, the turn
    // moves to that ticket, still on this thread, and its work is returned.
    Lent *claimNext();
    // Wakes the writer whose claimed work has been run.
    void markDone(Lent &work);
    void leave();
    // Writers waiting for their turn (not counting the one writing).
    std::size_t waiting();
    // For the writer holding the turn: true once another is waiting, false at `until`.
    bool awaitArrival(std::chrono::steady_clock::time_point until);

private:
    // `work`: lent, or null for a writer that writes itself. False once the work was run.
    bool awaitTurn(Lent *work);

    std::mutex mutex_;
    // A writer waits on the slot of its ticket, so that a turn's end wakes the next writer
    // alone instead of every waiting one (each woken writer costs the one leaving a wake-up).
    static constexpr std::size_t kSlots = 64;
    std::condition_variable turn_[kSlots];
    std::condition_variable arrived_;
    std::uint64_t next_ = 0; // ticket of the next writer to arrive
    std::uint64_t serving_ = 0; // ticket allowed to write
    std::thread::id writer_; // the thread writing now
    Lent *lent_ = nullptr; // waiting writers' lent work, not yet claimed
};

class WriteGroup;

// Times the page cache was asked to drop the pages past a file's end and knew that none lay
// there (see database.cpp); for tests.
std::uint64_t pageCacheDropsSkipped();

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

// Bounds on the wait of the first request of a batch (jobs joined, time since it began);
// `delay`: how long a lone request waits for company right after a batch of several (only
// where each COMMIT syncs the file itself).
struct BatchLimits
{
    std::size_t jobs = 64;
    std::chrono::milliseconds time{20};
    std::chrono::microseconds delay{2000};
};

// Sizes of the write-ahead log, in pages. Copying the log back into the file (a checkpoint)
// writes and syncs the file; run by the committing writer, every batch behind it waited.
struct LogLimits
{
    // A checkpointer thread on a connection of its own copies the log into the file while
    // the writer goes on committing, once this many pages were logged since its last copy.
    // Kept small: a sync of the log that runs beside the copy's sync of the file waits for
    // the copy's scattered pages too. At 500 pages (about 2 MB a copy) one sync of the log in
    // six took three times as long; at 250 about 6% more is written in all.
    int checkpoint = 250;
    // The log only starts over when all of it was copied and no reader reads old pages of
    // it, which a copy running beside the commits never achieves: from this size the writer
    // copies the rest itself between two batches, after the first one's requests were
    // answered, and starts it over. Every writer waits meanwhile, so the checkpointer first
    // copies again and again until less than a quarter of `checkpoint` is left (or the log
    // has grown by `checkpoint` more). While readers keep old pages, the writer tries again
    // each time the log has grown by a quarter of `checkpoint`. That copy still syncs the log
    // and the file while every writer waits (3-9 ms): at 4,000 pages it came once in about
    // 270 sales invoices; at 16,000 (64 MB of log) four times less often.
    int restart = 16000;
    // From this size each try waits up to `readerWait` for the readers of old pages.
    int hard = 32000;
    std::chrono::milliseconds readerWait{100};
};

// What the log's copying did, for tests and benchmarks.
struct LogStats
{
    std::uint64_t background = 0; // checkpoints of the checkpointer thread
    std::uint64_t byWriter = 0; // rests of the log copied by the writer between batches
    std::uint64_t restarts = 0; // times the log started over
    int largest = 0; // the most pages the log held after a commit
    std::uint64_t syncs = 0; // syncs of the log after commits
};

// Group commit. The writes of concurrent requests are run one after the other, each in a
// savepoint of one transaction on the group's own connection, which one COMMIT ends: one
// sync of the log for the whole batch instead of one per request (the sync is most of a
// save's time). A request is answered only after the batch holding its work is on disk; a
// request whose work fails has only its own savepoint rolled back; when the COMMIT fails,
// every request of the batch fails. The writer whose work ends with nobody waiting in the
// queue (or the batch full) commits; otherwise it hands the open batch to the next one.
// The COMMIT itself only writes the log; the log is synced after the turn is handed on, by
// one of the requests waiting for it, for every batch committed until then: the next batch
// is written while the last one is being synced. A request may lend its work instead
// (`run`): the writer before it in the queue runs it on its own thread, in the same way, and
// the turn needs no hand-over between them.
class WriteGroup
{
public:
    explicit WriteGroup(std::filesystem::path file, BatchLimits limits = {}, LogLimits log = {})
        : file_(std::move(file)), limits_(limits), logLimits_(log)
    {}
    ~WriteGroup();

    // After the requester's turn: opens or joins the batch; the requester's statements go
    // to the group's connection until `commit` or `abandon`.
    void begin(Connection &requester);
    // Keeps the requester's work and returns once its batch is committed; throws when not.
    void commit(Connection &requester);
    // Undoes the requester's work alone.
    void abandon(Connection &requester) noexcept;
    // `begin`, `work`, then `commit` (or `abandon`, and the work's exception), where the
    // writer holding the turn before may run `work` on its own thread: the work must use no
    // state of the calling thread's own, and open no transaction.
    void run(Connection &requester, const std::function<void()> &work);
    // Closes the group's connection and stops its checkpointer (after the checkpoint under
    // way, if any); no transaction may run meanwhile. The next `begin` starts them again.
    void close();
    WriteQueue &queue() { return turns_; }
    LogStats logStats();
    // For tests: runs at the start of each sync of the log, on the thread that syncs.
    void setBeforeSync(std::function<void()> hook) { beforeSync_ = std::move(hook); }
    void reportChangesTo(TableVersions *versions) { versions_ = versions; }

private:
    struct Batch
    {
        std::size_t joined = 0;
        std::size_t kept = 0;
        std::chrono::steady_clock::time_point started;
        bool done = false;
        std::optional<std::string> failure;
    };
    struct LentWork : WriteQueue::Lent
    {
        Connection *requester = nullptr;
        const std::function<void()> *work = nullptr;
        std::exception_ptr error;
        std::shared_ptr<Batch> batch;
    };
    // After the turn was entered: opens or joins the batch (no redirection yet).
    void join();
    // `join`, then the requester's statements go to the batch; the turn ends if that fails.
    void joinFor(Connection &requester);
    // The end of the requester's work in its savepoint: kept (on failure undone, and thrown),
    // or undone.
    void keep(Connection &requester);
    void undo(Connection &requester) noexcept;
    // In the turn: a lent writer's work in its own savepoint of the batch.
    void runLent(LentWork &lent) noexcept;
    // Whether the batch stays open for the writers waiting (or about to come).
    bool moreToCome(const Batch &batch);
    void commitBatch(const std::shared_ptr<Batch> &batch, bool &wakeSyncers) noexcept;
    std::shared_ptr<Batch> endTurn() noexcept;
    void finish(const std::shared_ptr<Batch> &batch, std::optional<std::string> failure) noexcept;
    // Returns once the batch is on disk (syncing the log when no other request does).
    void awaitDurable(const std::shared_ptr<Batch> &batch);
    std::optional<std::string> syncLog() noexcept;
    void openWriter();
    static int logged(void *group, sqlite3 *db, const char *name, int pages);
    bool backgroundDue() const; // under logMutex_
    int restGap() const;
    int restDue() const;
    void checkpointLoop();
    // `wakeSyncers`: the last batch's requests are woken before a copy (and it is cleared).
    void copyRest(bool &wakeSyncers) noexcept;
    void stopCheckpointer();

    std::filesystem::path file_;
    BatchLimits limits_;
    LogLimits logLimits_;
    TableVersions *versions_ = nullptr;
    WriteQueue turns_;
    // Used only by the writer holding the turn.
    std::unique_ptr<Connection> writer_;
    std::shared_ptr<Batch> batch_;
    std::size_t lastBatchSize_ = 0;
    std::vector<LentWork *> ran_; // lent work run in this turn, its writers told at its end
    // False when the file is not in WAL mode: each COMMIT syncs it then.
    bool syncAfterTurn_ = false;
    std::mutex mutex_;
    std::condition_variable done_;
    // Committed batches not yet synced, and the syncs under way; under mutex_.
    std::vector<std::shared_ptr<Batch>> unsynced_;
    int syncing_ = 0;
    std::function<void()> beforeSync_;
    // The log file, opened at the first sync after the writer's connection (which keeps the
    // file in place until it closes); under logFileMutex_.
    std::mutex logFileMutex_;
    int logFile_ = -1;

    // The log's state, under logMutex_; `logged` runs on the writer after each commit.
    std::mutex logMutex_;
    std::condition_variable logChanged_;
    std::thread checkpointer_;
    int logPages_ = 0; // pages in the log after the last commit
    int triedAt_ = 0; // the log's size at the last checkpoint
    int syncedTo_ = 0; // pages of the log copied into the file and synced
    int restRetryAt_ = 0; // the writer's next try at the rest, when a reader kept the log
    bool restReady_ = false; // the checkpointer left little for the writer's copy of the rest
    std::uint64_t logRound_ = 0; // counts the log's restarts
    bool copying_ = false; // a checkpoint runs (the thread's or the writer's)
    bool stopping_ = false;
    LogStats stats_;
};

// BEGIN IMMEDIATE on construction (the write lock is taken up front, so that two writers
// wait for each other instead of failing on the upgrade), or, for a connection of a
// `Database`, a savepoint in its write group's batch after the connection's turn; rolls
// back unless committed. `commit` returns once the work is on disk.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    // `work` in a transaction of its own, committed once it returns; for a connection of a
    // write group, see `WriteGroup::run`.
    static void run(Connection &connection, const std::function<void()> &work);
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &connection_;
    WriteGroup *group_ = nullptr;
    bool done_ = false;
};

// Connections to one database file, handed out one per request and reused. A restore
// replaces the file while the server runs: `exclusively` waits until every lease is back,
// closes all connections and holds new leases until the work is done.
class Database
{
public:
    explicit Database(std::filesystem::path file, LogLimits log = {});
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

    // Reading: a connection that reads through a memory map of the file, for lists;
    // Writing: one without, for the small reads of a request that writes (a map is
    // dropped whole at the first read after any commit).
    enum class Use { Reading, Writing };
    // Blocks while an exclusive section runs. A thread must not hold a lease while it asks
    // for a second one or enters `exclusively`.
    Lease acquire(Use use = Use::Reading);
    const std::filesystem::path &file() const { return file_; }
    LogStats logStats() { return writers_.logStats(); }
    // Raised after each commit through this object's connections, before it is answered.
    TableVersions &versions() { return versions_; }

    // Runs `work` with no connection of this object open (it may open its own to the
    // file, and replace the file); requests wait meanwhile.
    void exclusively(const std::function<void()> &work);

private:
    void release(std::unique_ptr<Connection> connection);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::vector<std::unique_ptr<Connection>> idlePlain_;
    int leased_ = 0;
    bool exclusive_ = false;
    TableVersions versions_;
    WriteGroup writers_;
};

} // namespace pubserver
