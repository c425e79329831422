// The write group's checkpoints: a thread of its own copies the log into the file beside
// the commits; the writer copies the rest between two batches and starts the log over.
#include "write_group.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace pubserver {

namespace {
// How often a cut the writer owes is tried again while a reader holds the log.
constexpr auto kCutRetry = std::chrono::milliseconds(20);

// Through SQLite's own handle of the file: closing a second descriptor of ours would drop
// the process's POSIX locks on it, those of every connection.
void syncLogCopy(Connection &c)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
        && file->pMethods)
        file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}
} // namespace

int WriteGroup::logged(void *group, sqlite3 *, const char *, int pages)
{
    auto &g = *static_cast<WriteGroup *>(group);
    std::lock_guard lock(g.logMutex_);
    if (pages < g.logPages_) {
        // The commit wrote from the start of the log again.
        ++g.logRound_;
        ++g.stats_.restarts;
        g.triedAt_ = 0;
        g.syncedTo_ = 0;
        g.restRetryAt_ = 0;
        g.restReady_ = false;
    }
    g.logPages_ = pages;
    // Each page goes with a frame header of 24 bytes.
    g.logBytes_.store(std::uint64_t(pages) * (g.pageBytes_ + 24), std::memory_order_relaxed);
    g.stats_.largest = std::max(g.stats_.largest, pages);
    if (g.backgroundDue()) g.logChanged_.notify_all();
    return SQLITE_OK;
}

bool WriteGroup::backgroundDue() const
{
    if (copying_) return false;
    if (logPages_ < logLimits_.restart) return logPages_ >= triedAt_ + logLimits_.checkpoint;
    // Catching up: copies one after the other until little is left for the writer's copy of
    // the rest, whose time every writer waits.
    return !restReady_ && logPages_ > triedAt_ && logPages_ < restDue();
}

int WriteGroup::restGap() const
{
    return std::max(1, logLimits_.checkpoint / 4);
}

int WriteGroup::restDue() const
{
    return logLimits_.restart + logLimits_.checkpoint;
}

void WriteGroup::checkpointLoop()
{
    std::unique_ptr<Connection> own;
    std::unique_lock lock(logMutex_);
    for (;;) {
        const auto woken = [this] { return stopping_ || backgroundDue(); };
        if (cutOwed_)
            logChanged_.wait_until(lock, cutRetryAt_, woken);
        else
            logChanged_.wait(lock, [&] { return woken() || cutOwed_; });
        if (stopping_) break;
        if (!backgroundDue()) {
            retryCut(own, lock);
            continue;
        }
        copying_ = true;
        const std::uint64_t round = logRound_;
        const int seen = logPages_;
        const int synced = syncedTo_;
        lock.unlock();
        int copied = 0;
        try {
            if (!own) own = std::make_unique<Connection>(file_, false);
            int log = 0;
            // PASSIVE: copies what no reader still needs from the log, beside the commits
            // (the log's end moves on meanwhile); never waits for a lock.
            const int rc = sqlite3_wal_checkpoint_v2(own->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
            // A copy that ends before the log's end leaves the file unsynced (SQLite syncs it
            // only when everything was copied, before the log may start over): synced here,
            // so that the writer's copy of the rest has only its own pages left to sync.
            if (rc == SQLITE_OK && copied > synced) syncLogCopy(*own);
        } catch (const DbError &) {}
        lock.lock();
        copying_ = false;
        ++stats_.background;
        // A writer cutting the log waits for this copy's end.
        logChanged_.notify_all();
        // Whatever came of it (readers may hold the pages back), the next copy waits for the
        // log to grow again; the writer still copies the rest at `restart` pages.
        if (round == logRound_) {
            triedAt_ = std::max(triedAt_, seen);
            syncedTo_ = std::max(syncedTo_, copied);
            if (logPages_ >= logLimits_.restart && logPages_ - syncedTo_ <= restGap()) restReady_ = true;
        }
    }
    lock.unlock();
    own.reset();
}

void WriteGroup::retryCut(std::unique_ptr<Connection> &own, std::unique_lock<std::mutex> &lock)
{
    const auto now = std::chrono::steady_clock::now();
    if (!cutOwed_ || now < cutRetryAt_) return;
    if (copying_) {
        cutRetryAt_ = now + kCutRetry;
        return;
    }
    copying_ = true;
    const std::uint64_t round = logRound_;
    lock.unlock();
    int rc = SQLITE_ERROR;
    try {
        if (!own) own = std::make_unique<Connection>(file_, false);
        // Never waits: a wait would hold every writer back with it.
        sqlite3_busy_timeout(own->handle(), 0);
        int log = 0;
        int copied = 0;
        rc = sqlite3_wal_checkpoint_v2(own->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &log, &copied);
        sqlite3_busy_timeout(own->handle(), kBusyTimeoutMs);
    } catch (const DbError &) {}
    lock.lock();
    copying_ = false;
    logChanged_.notify_all();
    // Only a reader is waited for: a copy that failed (a full disk) is tried at the next commit,
    // not again and again meanwhile, each try taking what room the deletes freed.
    cutOwed_ = (rc & 0xff) == SQLITE_BUSY;
    cutRetryAt_ = std::chrono::steady_clock::now() + kCutRetry;
    // A commit right after the cut has already counted the log's new start.
    if (rc == SQLITE_OK && round == logRound_) startedOver();
}

void WriteGroup::startedOver()
{
    // The next commit writes from the log's start.
    ++logRound_;
    ++stats_.restarts;
    logPages_ = 0;
    logBytes_.store(0, std::memory_order_relaxed);
    triedAt_ = 0;
    syncedTo_ = 0;
    restRetryAt_ = 0;
    restReady_ = false;
}

void WriteGroup::copyRest(bool &wakeSyncers) noexcept
{
    bool cut = cutOnce_.exchange(false);
    try {
        cut = cut || logTight();
    } catch (...) {}
    bool wait = false;
    {
        std::unique_lock lock(logMutex_);
        if (cut) {
            // After the checkpointer's copy, if one runs: it leaves the log as long as it was.
            logChanged_.wait(lock, [this] { return !copying_; });
        } else {
            if (logPages_ < logLimits_.restart || logPages_ < restRetryAt_) return;
            if (copying_) {
                if (logPages_ < logLimits_.hard) return;
                // From the hard size on, a copy under way (its sync slow on a busy disk) does
                // not let the log grow on: the writer waits for its end, then copies the rest.
                logChanged_.wait(lock, [this] { return !copying_; });
            }
            // Until the checkpointer has caught up, or could not.
            if (!restReady_ && logPages_ < restDue()) return;
        }
        copying_ = true;
        wait = logPages_ >= logLimits_.hard;
    }
    // The last batch's requests sync it meanwhile.
    if (wakeSyncers) done_.notify_all();
    wakeSyncers = false;
    // RESTART copies what it can and starts the log over at once when no reader reads old
    // pages of it. Tried without SQLite's busy wait, which waits for one reader's lock and
    // can wait in vain for a reader that keeps beginning new transactions (every writer
    // waiting with it): readers that begin now read the latest pages and hold nothing back,
    // so tries a moment apart succeed once the older readers are done.
    sqlite3_busy_timeout(writer_->handle(), 0);
    const auto until = std::chrono::steady_clock::now() + logLimits_.readerWait;
    int rc = SQLITE_BUSY;
    int copied = 0;
    for (;;) {
        int log = 0;
        // After a long log, or on a disk short of room, the file is cut back too (TRUNCATE);
        // it keeps its size otherwise, so that commits overwrite the log in place instead of
        // growing the file.
        rc = sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr,
                                       wait || cut ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_RESTART, &log,
                                       &copied);
        if (rc != SQLITE_BUSY || !wait || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sqlite3_busy_timeout(writer_->handle(), kBusyTimeoutMs);
    std::lock_guard lock(logMutex_);
    copying_ = false;
    restReady_ = false;
    ++stats_.byWriter;
    if (cut) {
        // A reader still reads old pages: the log is cut once it is done, not at the next
        // commit, which may be long in coming while the disk has no room.
        cutOwed_ = (rc & 0xff) == SQLITE_BUSY;
        cutRetryAt_ = std::chrono::steady_clock::now() + kCutRetry;
        if (cutOwed_) logChanged_.notify_all();
    }
    if (rc == SQLITE_OK) return startedOver();
    triedAt_ = std::max(triedAt_, logPages_);
    // A reader still reads old pages: the next try when the log has grown a little.
    restRetryAt_ = logPages_ + std::max(1, logLimits_.checkpoint / 4);
}

void WriteGroup::stopCheckpointer()
{
    {
        std::lock_guard lock(logMutex_);
        stopping_ = true;
    }
    logChanged_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

LogStats WriteGroup::logStats()
{
    std::lock_guard lock(logMutex_);
    return stats_;
}

} // namespace pubserver
