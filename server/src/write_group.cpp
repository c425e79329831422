#include "write_group.h"

#include "log_writes_vfs.h"
#include "switches.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pubserver {

namespace {
// Syncs of the log under way at once: a batch committed during a sync gets the next one
// without waiting for the first to end.
constexpr int kSyncsAtOnce = 2;
} // namespace

WriteGroup::~WriteGroup()
{
    close();
}

void WriteGroup::openWriter()
{
    writer_ = std::make_unique<Connection>(file_, false, switchedOn(kLogWritesSwitch) ? logWritesVfs() : nullptr);
    {
        auto mode = writer_->query("PRAGMA journal_mode;");
        syncAfterTurn_ = mode.step() && mode.text(0) == "wal";
    }
    // The COMMIT only writes the log, which a request's own sync makes durable after the
    // turn (`awaitDurable`). Checkpoints still sync the log before copying it.
    if (syncAfterTurn_) writer_->exec("PRAGMA synchronous = NORMAL;");
    // No other connection writes, so the writer's page cache stays valid from one batch to
    // the next: room for the pages saves keep coming back to.
    writer_->exec("PRAGMA cache_size = -65536;");
    // The log is copied into the file by the checkpointer thread, not inside a commit.
    writer_->exec("PRAGMA wal_autocheckpoint = 0;");
    {
        auto size = writer_->query("PRAGMA page_size;");
        if (size.step() && size.integer(0) > 0) pageBytes_ = std::uint64_t(size.integer(0));
    }
    sqlite3_wal_hook(writer_->handle(), &WriteGroup::logged, this);
    writer_->reportChangesTo(versions_);
    {
        std::lock_guard lock(logMutex_);
        stopping_ = false;
        // Known again from the first commit on.
        logPages_ = 0;
        triedAt_ = 0;
        syncedTo_ = 0;
        restRetryAt_ = 0;
        restReady_ = false;
    }
    if (!checkpointer_.joinable()) checkpointer_ = std::thread([this] { checkpointLoop(); });
}

void WriteGroup::join()
{
    if (!writer_) openWriter();
    if (!batch_) {
        // Prepared once and kept, as every statement of a save's turn.
        writer_->prepare("BEGIN IMMEDIATE").run();
        batch_ = std::make_shared<Batch>();
        batch_->started = std::chrono::steady_clock::now();
    }
    ++batch_->joined;
    writer_->prepare("SAVEPOINT job").run();
}

void WriteGroup::joinFor(Connection &requester)
{
    try {
        join();
    } catch (...) {
        endTurn();
        throw;
    }
    requester.redirectTo(writer_.get());
}

void WriteGroup::begin(Connection &requester)
{
    turns_.enter();
    joinFor(requester);
}

void WriteGroup::run(Connection &requester, const std::function<void()> &work)
{
    LentWork lent;
    lent.requester = &requester;
    lent.work = &work;
    if (turns_.enterOrLend(lent)) {
        joinFor(requester);
        try {
            work();
        } catch (...) {
            abandon(requester);
            throw;
        }
        commit(requester);
        return;
    }
    if (lent.error) std::rethrow_exception(lent.error);
    awaitDurable(lent.batch);
}

void WriteGroup::runLent(LentWork &lent) noexcept
{
    try {
        join();
    } catch (...) {
        lent.error = std::current_exception();
        return;
    }
    lent.batch = batch_;
    Connection &requester = *lent.requester;
    requester.redirectTo(writer_.get());
    try {
        (*lent.work)();
    } catch (...) {
        lent.error = std::current_exception();
        undo(requester);
        return;
    }
    try {
        keep(requester);
    } catch (...) {
        lent.error = std::current_exception();
    }
}

void WriteGroup::keep(Connection &requester)
{
    requester.endRedirect();
    try {
        writer_->prepare("RELEASE job").run();
    } catch (...) {
        undo(requester);
        throw;
    }
    ++batch_->kept;
}

void WriteGroup::undo(Connection &requester) noexcept
{
    requester.endRedirect();
    try {
        writer_->exec("ROLLBACK TO job; RELEASE job;");
    } catch (...) {
        // SQLite rolled the whole transaction back: endTurn fails the batch.
    }
}

void WriteGroup::commit(Connection &requester)
{
    try {
        keep(requester);
    } catch (...) {
        endTurn();
        throw;
    }
    awaitDurable(endTurn());
}

void WriteGroup::awaitDurable(const std::shared_ptr<Batch> &batch)
{
    std::unique_lock lock(mutex_);
    while (!batch->done) {
        if (unsynced_.empty() || syncing_ >= kSyncsAtOnce) {
            done_.wait(lock);
            continue;
        }
        // Every batch committed so far goes in this sync, whoever's they are.
        std::vector<std::shared_ptr<Batch>> synced;
        synced.swap(unsynced_);
        ++syncing_;
        lock.unlock();
        std::optional<std::string> failure = syncLog();
        lock.lock();
        --syncing_;
        for (const auto &b : synced) {
            b->done = true;
            b->failure = failure;
        }
        done_.notify_all();
    }
    if (batch->failure) throw DbError(*batch->failure);
}

std::optional<std::string> WriteGroup::syncLog() noexcept
{
    if (beforeSync_) beforeSync_();
    int fd = -1;
    {
        std::lock_guard lock(logFileMutex_);
        if (logFile_ < 0) {
            // SQLite holds no lock on the log file itself, so a descriptor of our own may be
            // closed again without dropping any of the process's locks.
            const std::string path = file_.string() + "-wal";
            const int log = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (log < 0) return "open " + path + ": " + std::strerror(errno);
            // A log just made must be found in the folder after a power cut too.
            const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ::fsync(dir) != 0) {
                const std::string message = "sync " + folder.string() + ": " + std::strerror(errno);
                if (dir >= 0) ::close(dir);
                ::close(log);
                return message;
            }
            ::close(dir);
            logFile_ = log;
        }
        fd = logFile_;
    }
    const auto begin = std::chrono::steady_clock::now();
    if (::fdatasync(fd) != 0) return std::string("sync the log: ") + std::strerror(errno);
    const auto steps = std::size_t((std::chrono::steady_clock::now() - begin) / LogStats::kSyncStep);
    std::lock_guard lock(logMutex_);
    ++stats_.syncs;
    ++stats_.syncSteps[std::min(steps, stats_.syncSteps.size() - 1)];
    return std::nullopt;
}

void WriteGroup::abandon(Connection &requester) noexcept
{
    undo(requester);
    endTurn();
}

bool WriteGroup::moreToCome(const Batch &batch)
{
    const auto now = std::chrono::steady_clock::now();
    if (batch.joined >= limits_.jobs || now - batch.started >= limits_.time) return false;
    if (turns_.waiting() > 0) return true;
    // The last batch held several requests: their senders are most likely on their way back
    // with the next ones. A lone request waits a moment for them instead of paying a sync of
    // its own (and the next batch waiting for that sync). Not when the sync comes after the
    // turn: the COMMIT is cheap, and it joins the next sync.
    return !syncAfterTurn_ && lastBatchSize_ > 1 && turns_.awaitArrival(now + limits_.delay);
}

void WriteGroup::commitBatch(const std::shared_ptr<Batch> &batch, bool &wakeSyncers) noexcept
{
    std::optional<std::string> failure;
    const bool kept = batch->kept > 0;
    try {
        writer_->prepare(kept ? "COMMIT" : "ROLLBACK").run();
    } catch (const std::exception &error) {
        failure = error.what();
    }
    if (failure && writer_->inTransaction()) {
        try {
            writer_->exec("ROLLBACK;");
        } catch (...) {}
    }
    if (kept && !failure && syncAfterTurn_) {
        lastBatchSize_ = batch->joined;
        batch_.reset();
        {
            std::lock_guard lock(mutex_);
            unsynced_.push_back(batch);
        }
        // For a batch whose last request was undone: its other requests sync it (woken once
        // the turn is handed on).
        wakeSyncers = true;
    } else {
        finish(batch, std::move(failure));
    }
}

std::shared_ptr<WriteGroup::Batch> WriteGroup::endTurn() noexcept
{
    const std::shared_ptr<Batch> batch = batch_;
    bool wakeSyncers = false;
    // The writers whose work this turn ran wait for their batch as the others do.
    const auto tellLent = [this] {
        for (LentWork *lent : ran_)
            turns_.markDone(*lent);
        ran_.clear();
    };
    while (batch) {
        if (!writer_->inTransaction()) {
            // An error (disk full, I/O) made SQLite roll back the whole batch.
            finish(batch, "the batch was rolled back");
            break;
        }
        if (moreToCome(*batch)) {
            // The next writer's work joins the batch here when it was lent; otherwise the
            // turn is handed on.
            auto *next = static_cast<LentWork *>(turns_.claimNext());
            if (!next) break;
            runLent(*next);
            ran_.push_back(next);
            continue;
        }
        commitBatch(batch, wakeSyncers);
        tellLent();
        // The batch's requests are answered; the next batch waits for this copy.
        copyRest(wakeSyncers);
        break;
    }
    tellLent();
    turns_.leave();
    if (wakeSyncers) done_.notify_all();
    return batch;
}

void WriteGroup::finish(const std::shared_ptr<Batch> &batch, std::optional<std::string> failure) noexcept
{
    lastBatchSize_ = batch->joined;
    batch_.reset();
    {
        std::lock_guard lock(mutex_);
        batch->done = true;
        batch->failure = std::move(failure);
    }
    done_.notify_all();
}

void WriteGroup::close()
{
    stopCheckpointer();
    writer_.reset();
    std::lock_guard lock(logFileMutex_);
    if (logFile_ >= 0) ::close(logFile_);
    logFile_ = -1;
}

} // namespace pubserver
