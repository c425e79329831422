#include "database.h"

#include "shared_map_vfs.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace pubserver {

namespace {
// A slice is read inside one short read transaction, so that checkpoints go on meanwhile.
constexpr std::size_t kWarmSlice = 8 * 1024 * 1024;
} // namespace

void lowerThreadPriority()
{
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 19);
    constexpr int kWhoProcess = 1; // IOPRIO_WHO_PROCESS: a thread, by its id
    constexpr int kBestEffortLowest = (2 << 13) | 7; // IOPRIO_CLASS_BE, level 7
    ::syscall(SYS_ioprio_set, kWhoProcess, int(thread), kBestEffortLowest);
}

Database::Database(std::filesystem::path file, LogLimits log) : file_(std::move(file)), writers_(file_, {}, log)
{
    writers_.reportChangesTo(&versions_);
}
Database::~Database() = default;

Database::Lease::Lease(Database &owner, std::unique_ptr<Connection> connection)
    : owner_(&owner), connection_(std::move(connection))
{}

Database::Lease::~Lease()
{
    if (connection_) owner_->release(std::move(connection_));
}

Database::Lease Database::acquire(Use use)
{
    const bool mapped = use == Use::Reading;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        ++leased_;
        auto &idle = mapped ? idle_ : idlePlain_;
        if (!idle.empty()) {
            auto connection = std::move(idle.back());
            idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    try {
        auto connection = std::make_unique<Connection>(file_, mapped);
        connection->setWriteGroup(&writers_);
        connection->reportChangesTo(&versions_);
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
    (connection->mapped() ? idle_ : idlePlain_).push_back(std::move(connection));
    --leased_;
    changed_.notify_all();
}

void Database::warmInBackground()
{
    warmer_ = std::jthread([this](std::stop_token stop) {
        lowerThreadPriority();
        std::size_t at = 0;
        while (!stop.stop_requested()) {
            // Not while the disk is short of room: a slice read at this priority could hold
            // the log back from its cut (see KeptList::keep).
            if (logTight()) return;
            try {
                Lease lease = acquire(Use::Reading);
                Connection &c = *lease;
                // Never handed back with the read still open.
                struct EndRead
                {
                    Connection &c;
                    ~EndRead()
                    {
                        try {
                            if (c.inTransaction()) c.exec("ROLLBACK");
                        } catch (const DbError &) {}
                    }
                } endRead{c};
                c.exec("BEGIN");
                std::size_t size = 0;
                {
                    // Read inside the transaction: the file is not cut below it until its end.
                    auto pages = c.query("PRAGMA page_count");
                    auto pageSize = c.query("PRAGMA page_size");
                    if (pages.step() && pageSize.step())
                        size = std::size_t(pages.integer(0)) * std::size_t(pageSize.integer(0));
                }
                const std::size_t reached = touchSharedMap(c.handle(), at, std::min(size, at + kWarmSlice));
                c.exec("COMMIT");
                if (reached <= at) return;
                at = reached;
            } catch (const DbError &error) {
                std::fprintf(stderr, "publishing-server: the database's pages were not read ahead: %s\n", error.what());
                return;
            }
        }
    });
}

void Database::exclusively(const std::function<void()> &work)
{
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        exclusive_ = true; // from here no new lease is handed out
        changed_.wait(lock, [this] { return leased_ == 0; });
        closing.swap(idle_);
        for (auto &connection : idlePlain_)
            closing.push_back(std::move(connection));
        idlePlain_.clear();
    }
    struct Reopen
    {
        Database &db;
        ~Reopen()
        {
            // The work may have replaced the file.
            db.versions_.changedAll();
            std::lock_guard lock(db.mutex_);
            db.exclusive_ = false;
            db.changed_.notify_all();
        }
    } reopen{*this};
    writers_.close();
    closing.clear(); // the last connection to close checkpoints and removes the WAL
    work();
}

} // namespace pubserver
