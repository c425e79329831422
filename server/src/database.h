#pragma once
// The connections to one database file (`Database`), and with it what a user of the
// database needs: statements and connections (sqlite_connection.h), transactions
// (transaction.h), group commit (write_group.h) and the tables' versions (table_versions.h).
#include "sqlite_connection.h"
#include "table_versions.h"
#include "transaction.h"
#include "write_group.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pubserver {

// Lowers the calling thread below the request threads, for work in the background: nice 19
// (about a seventieth of a core they contend for: after a start, at nice 10, the read-ahead
// took a tenth of the cores the first full load was read on), and its disk reads after
// everyone else's.
void lowerThreadPriority();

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
    // See WriteGroup::cutLogWhen.
    void cutLogWhen(std::function<bool(std::uint64_t)> tight) { writers_.cutLogWhen(std::move(tight)); }
    // The disk is short of room: the log is cut after every commit, which a reader still
    // reading old pages of it holds back.
    bool logTight() const noexcept { return writers_.logTight(); }
    // Called within a transaction: the log is cut back once it is committed, and a file that
    // shrank gives its room back to the disk then.
    void cutLogAfterCommit() { writers_.cutLogAfterBatch(); }

    // Reads every page of the file once through the reading connections' map, on a thread of
    // low priority, a slice at a time, so that the first lists read after a start find the
    // pages in place. Stops when this object goes.
    void warmInBackground();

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
    std::jthread warmer_; // last: stopped first
};

} // namespace pubserver
