#pragma once
// The stand-in REST server of the publishing application, as a library: the executable
// publishing-server and the client tests (TestSupport::LocalServer) both start it from here.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pubserver {

// A disk as the server sees it: its size and the bytes it may still write.
struct DiskSpace
{
    std::uint64_t size = 0;
    std::uint64_t free = 0;
};
// The disk that holds a path; none known: an unlimited one.
using DiskProbe = std::function<DiskSpace(const std::filesystem::path &)>;

struct ServerConfig
{
    std::string bindAddress = "127.0.0.1";
    int port = 4000; // 0 picks a free port
    std::filesystem::path dataDir; // SQLite file, token-signing secret (and backups)
    std::string databaseName = "main"; // the token's "database" claim and the file's name
    // Password of the administrator made on the first start; none: a random one, readable
    // once through Server::generatedAdminPassword().
    std::optional<std::string> adminPassword;
    int passwordIterations = 600000; // PBKDF2-HMAC-SHA256 rounds for new hashes
    std::chrono::seconds tokenLifetime = std::chrono::hours(12);
    int loginFailuresBeforeLock = 5; // per user name and client address
    int loginFailuresPerAddress = 50; // per client address, over all names
    std::chrono::milliseconds loginLockTime = std::chrono::seconds(60);
    std::size_t loginThrottleEntries = 10000;
    int concurrentPasswordHashes = 0; // 0: half the cores, at least 1
    std::chrono::milliseconds passwordHashWait = std::chrono::seconds(5); // then 503
    std::size_t maxJsonBody = 8 * 1024 * 1024;
    std::size_t maxUploadBody = 64 * 1024 * 1024; // raw uploads: a dump or a full backup
    std::size_t maxRestoreBytes = 256 * 1024 * 1024; // a dump, or an archive unpacked; also caps new backups
    // Room kept on the data folder's disk for deletes and a backup when the disk fills
    // (a file "disk-reserve" of this size, or of a small share of a smaller disk; 0: none).
    std::uint64_t diskReserveBytes = 64 * 1024 * 1024;
    // How the data folder's disk is measured; none: the file system's own figures.
    DiskProbe diskSpace;
    std::size_t automaticBackupsKept = 30; // scheduled ones and those before clearing and restoring
    // List answers longer than this go out in pieces of this size while they are read.
    std::size_t answerPieceSize = 256 * 1024;
    bool compressLoopback = false; // gzip large answers also to peers on this machine
    // The journal's whole list is kept in memory up to this length (0: never), and read again
    // in the background once commits that changed it have paused this long.
    std::size_t keptJournalBytes = 256 * 1024 * 1024;
    std::chrono::milliseconds keptListQuiet = std::chrono::seconds(1);
    // Cores free to compress an answer (see chooseGzip); none given: the cores this process may
    // run on less its threads working now (spareCores).
    std::function<unsigned()> spareCores;
    // Workers the routes run on (connections are held by a few threads of their own); 0: four
    // per core, at least 32. Idle and slow clients are bounded by deadlines.
    int workerThreads = 0;
    std::chrono::milliseconds requestHeaderTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds requestBodyTimeout = std::chrono::seconds(120);
    std::chrono::milliseconds keepAliveTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds socketIoTimeout = std::chrono::seconds(10); // a single read or write
    std::size_t keepAliveMaxRequests = 100;
    // A larger body, or an answer its client takes slowly, goes at this rate at least on
    // average after its first seconds; a slower one is ended (0: no least rate).
    std::chrono::milliseconds slowTransferGrace = std::chrono::seconds(10);
    std::size_t minTransferRate = 8 * 1024; // bytes a second
    // An answer waits for its client in memory up to this many bytes; the rest of it waits in
    // an unlinked file in the data folder.
    std::size_t answerMemoryBytes = 1024 * 1024;
    // Bytes held for clients beyond that, in all: the answers' files and the kept lists still
    // being sent (each version once per account), shared out among the accounts holding some.
    // An account at its share is answered 503 before another answer of it is made.
    std::size_t heldAnswerBytes = std::size_t(1) << 30;
    std::size_t answerSendBuffer = 256 * 1024; // a connection's send buffer (0: the system's)
    std::chrono::milliseconds backupCheckInterval = std::chrono::seconds(20); // the daily schedule's tick
    std::function<std::chrono::system_clock::time_point()> clock; // none: the system clock
};

class StartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Sets the process's allocator up for serving, before the first Server starts: freed memory
// goes back to the system past 8 MiB, and after each long answer (blocks below 1 MiB stay in
// the heap: Server::start maps larger ones on their own in every process). A list answer
// is made in pieces of a few hundred KiB; with the allocator's defaults each of those blocks
// was handed back when freed and faulted in again for the next piece, which took most of a
// list's serving time. For the server's own
// process (and a benchmark hosting it), not for one that hosts a client as well.
void tuneAllocatorForServing();

class Server
{
public:
    explicit Server(ServerConfig config);
    ~Server(); // stops
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Opens the storage, binds and serves on a thread of its own. Throws StartError.
    void start();
    void stop();
    int port() const;
    const ServerConfig &config() const;
    // The random administrator password made by this start; empty when none was made.
    std::string generatedAdminPassword() const;
    // How long the syncs of the write-ahead log after commits took since the start, for
    // benchmarks (a save is answered once its batch's sync is done): `counts[i]` syncs took
    // from i to i + 1 steps, the last count also every longer one. Empty before the start.
    struct LogSyncTimes
    {
        std::chrono::microseconds step{0};
        std::vector<std::uint64_t> counts;
    };
    LogSyncTimes logSyncTimes() const;
    // What answers on their way to their clients hold now (for tests and benchmarks): the
    // bytes of their files and kept lists, the unfinished answers, the most one account holds.
    struct HeldAnswers
    {
        std::size_t bytes = 0;
        std::size_t answers = 0;
        std::size_t mostByOne = 0;
    };
    HeldAnswers heldAnswers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pubserver
