#pragma once
#include "log_checkpoints.h"
#include "sqlite_connection.h"
#include "write_queue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pubserver {

// Bounds on the wait of the first request of a batch (jobs joined, time since it began);
// `delay`: how long a lone request waits for company right after a batch of several (only
// where each COMMIT syncs the file itself).
struct BatchLimits
{
    std::size_t jobs = 64;
    std::chrono::milliseconds time{20};
    std::chrono::microseconds delay{2000};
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
    // While `tight` answers true for the bytes the log holds (the disk is short of room), the
    // writer copies the log into the file and cuts it to nothing after every batch: the log's
    // pages are what room is left, and a file that shrank gives its room back only then. Set
    // before the first write.
    void cutLogWhen(std::function<bool(std::uint64_t)> tight) { logTight_ = std::move(tight); }
    // Whether the log is cut after every batch now.
    bool logTight() const noexcept
    {
        try {
            return logTight_ && logTight_(logBytes_.load(std::memory_order_relaxed));
        } catch (...) {
            return false;
        }
    }
    // The same once, after the batch now open (called from within it).
    void cutLogAfterBatch() { cutOnce_ = true; }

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
    // Under logMutex_ (let go meanwhile): the owed cut tried once on `own`.
    void retryCut(std::unique_ptr<Connection> &own, std::unique_lock<std::mutex> &lock);
    // Under logMutex_: the log was started over.
    void startedOver();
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
    std::function<bool(std::uint64_t)> logTight_;
    // What the log holds after the last commit, for logTight.
    std::atomic<std::uint64_t> logBytes_{0};
    std::uint64_t pageBytes_ = 4096;
    std::atomic<bool> cutOnce_{false};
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
    // A cut the writer could not make (a reader held old pages of the log): the checkpointer
    // tries it again from `cutRetryAt_` until it is made, the next commit being no matter when.
    bool cutOwed_ = false;
    std::chrono::steady_clock::time_point cutRetryAt_{};
    bool stopping_ = false;
    LogStats stats_;
};

} // namespace pubserver
