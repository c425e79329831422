// The write-ahead log is copied into the file beside the commits: it stays bounded under a
// long run of writes (also while readers hold old pages of it), a file swapped in while the
// copying runs is kept whole, and a kill during it keeps every committed write.
#include "database.h"
#include "server_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace testing_server;

namespace {
// Small sizes, so that a few hundred writes go through many rounds of the log.
constexpr pubserver::LogLimits kSmallLog{8, 64, 256, std::chrono::milliseconds(100)};
constexpr const char *kLogSchema = "CREATE TABLE t (id INTEGER PRIMARY KEY, k TEXT NOT NULL UNIQUE, gen INTEGER,"
                                   " body BLOB NOT NULL);";

void makeLogFile(const std::filesystem::path &file, const std::string &seed = {})
{
    pubserver::Connection setup(file);
    setup.exec(std::string("PRAGMA journal_mode = WAL;") + kLogSchema + seed);
}

// A key in random order, so that every write lands on another page of the index.
std::string randomKey(std::mt19937_64 &random)
{
    return std::to_string(random()) + "-" + std::to_string(random());
}

// One write of about two pages: a new row and a change to an earlier one.
void writeRow(pubserver::Connection &c, std::mt19937_64 &random, const std::string &key, std::int64_t gen)
{
    pubserver::Transaction tx(c);
    c.run("INSERT INTO t (k, gen, body) VALUES (?, ?, zeroblob(1500))", key, gen);
    c.run("UPDATE t SET body = zeroblob(1400 + ?) WHERE id = (SELECT MAX(id) FROM t) - ?", std::int64_t(random() % 100),
          std::int64_t(random() % 200));
    tx.commit();
}

std::uintmax_t fileSize(const std::filesystem::path &file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

std::string integrity(const std::filesystem::path &file)
{
    pubserver::Connection c(file);
    auto row = c.query("PRAGMA integrity_check");
    return row.step() ? row.text(0) : "no answer";
}
} // namespace

// Four writers and two readers, which keep the log from starting over: one reads all the
// time, the other keeps its read transactions open for a while. The log is copied in the
// background, starts over again and again, and never holds much more than its hard size.
TEST(LogCheckpointTest, TheLogStaysBoundedUnderALongRunOfWrites)
{
    const auto dir = makeTempDir();
    const auto file = dir / "log.sqlite3";
    makeLogFile(file);
    constexpr int kWriters = 4;
    constexpr int kEach = 250;
    std::atomic<bool> writing{true};
    std::atomic<std::uintmax_t> largestFile{0};
    std::atomic<int> reads{0};
    {
        // The writer waits for the readers of old pages for as long as a busy machine may keep
        // a reader from its end (the office's 100 ms would let the log past its bound there).
        pubserver::LogLimits limits = kSmallLog;
        limits.readerWait = std::chrono::seconds(2);
        pubserver::WriteGroup group(file, {}, limits);
        std::vector<std::unique_ptr<pubserver::Connection>> own;
        for (int i = 0; i < kWriters; ++i) {
            own.push_back(std::make_unique<pubserver::Connection>(file, false));
            own.back()->setWriteGroup(&group);
        }
        std::vector<std::thread> threads;
        for (int i = 0; i < kWriters; ++i)
            threads.emplace_back([&, i] {
                std::mt19937_64 random(i);
                for (int k = 0; k < kEach; ++k)
                    writeRow(*own[i], random, randomKey(random), 0);
            });
        for (const bool lingering : {false, true})
            threads.emplace_back([&, lingering] {
                pubserver::Connection reader(file);
                while (writing) {
                    reader.exec("BEGIN;");
                    {
                        auto sum = reader.query("SELECT COUNT(*), SUM(length(body)) FROM t");
                        sum.step();
                    }
                    if (lingering) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    reader.exec("COMMIT;");
                    if (lingering) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++reads;
                }
            });
        std::thread watcher([&] {
            while (writing) {
                largestFile = std::max<std::uintmax_t>(largestFile, fileSize(file.string() + "-wal"));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        for (int i = 0; i < kWriters; ++i)
            threads[std::size_t(i)].join();
        writing = false;
        for (std::size_t i = kWriters; i < threads.size(); ++i)
            threads[i].join();
        watcher.join();

        const pubserver::LogStats stats = group.logStats();
        EXPECT_GT(stats.background, 0u) << "the checkpointer thread copied the log";
        EXPECT_GT(stats.byWriter, 0u) << "the writer copied the rest between batches";
        EXPECT_GE(stats.restarts, 3u) << "the log started over";
        // From the hard size on, the writer waits for the readers of old pages; a batch
        // holds at most one write of each writer, of a few pages each.
        constexpr int kBound = kSmallLog.hard + 64;
        EXPECT_LE(stats.largest, kBound);
        constexpr std::uintmax_t kFrame = 4096 + 24;
        EXPECT_LE(largestFile.load(), std::uintmax_t(kBound) * kFrame + 32);
        EXPECT_GT(reads.load(), 0);
    }
    pubserver::Connection check(file);
    auto count = check.query("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), kWriters * kEach);
    EXPECT_EQ(integrity(file), "ok");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A restore swaps another file in through `exclusively` while writes go on and the
// checkpointer copies the log: the checkpointer stops before the swap and copies nothing of
// the old log into the new file; every write after the swap is in the new file, nothing of
// the old one is.
TEST(LogCheckpointTest, AFileSwappedInWhileTheCheckpointerRunsIsKeptWhole)
{
    const auto dir = makeTempDir();
    const auto file = dir / "live.sqlite3";
    makeLogFile(file);
    constexpr int kWriters = 4;
    constexpr int kSwaps = 6;
    std::atomic<std::int64_t> generation{0};
    std::atomic<bool> writing{true};
    std::mutex mutex;
    std::set<std::string> lastGeneration; // keys committed after the last swap
    std::string failure;
    std::atomic<bool> failed{false};
    pubserver::LogStats stats;
    {
        pubserver::Database db(file, kSmallLog);
        std::vector<std::thread> threads;
        for (int i = 0; i < kWriters; ++i)
            threads.emplace_back([&, i] {
                std::mt19937_64 random(100 + i);
                while (writing) {
                    auto lease = db.acquire(pubserver::Database::Use::Writing);
                    // Stable while the lease is held: a swap waits for every lease.
                    const std::int64_t gen = generation;
                    const std::string key = randomKey(random);
                    try {
                        writeRow(*lease, random, key, gen);
                    } catch (const std::exception &error) {
                        std::lock_guard lock(mutex);
                        failure = error.what();
                        failed = true;
                        return;
                    }
                    std::lock_guard lock(mutex);
                    if (gen == kSwaps) lastGeneration.insert(key);
                }
            });
        for (int swap = 1; swap <= kSwaps; ++swap) {
            // Long enough for the log to go through a few rounds.
            while (db.logStats().background < std::uint64_t(3 * swap) && !failed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            db.exclusively([&] {
                const auto scratch = dir / "scratch.sqlite3";
                makeLogFile(scratch, "INSERT INTO t (k, gen, body) VALUES ('restored-" + std::to_string(swap) + "', "
                                         + std::to_string(swap) + ", zeroblob(10));");
                std::error_code ec;
                for (const char *suffix : {"-wal", "-shm"})
                    std::filesystem::remove(file.string() + suffix, ec);
                std::filesystem::rename(scratch, file);
                generation = swap;
            });
        }
        while (true) {
            {
                std::lock_guard lock(mutex);
                if (lastGeneration.size() >= 200 || failed) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writing = false;
        for (auto &t : threads)
            t.join();
        stats = db.logStats();
    }
    ASSERT_EQ(failure, "");
    EXPECT_GE(stats.background, std::uint64_t(3 * kSwaps));
    EXPECT_EQ(integrity(file), "ok");
    pubserver::Connection check(file);
    std::set<std::string> stored;
    auto rows = check.query("SELECT k, gen FROM t");
    bool otherGeneration = false;
    while (rows.step()) {
        stored.insert(rows.text(0));
        if (rows.integer(1) != kSwaps) otherGeneration = true;
    }
    EXPECT_FALSE(otherGeneration) << "rows of a file replaced earlier came back";
    EXPECT_TRUE(stored.count("restored-" + std::to_string(kSwaps)));
    EXPECT_EQ(stored.size(), lastGeneration.size() + 1);
    for (const std::string &key : lastGeneration)
        EXPECT_TRUE(stored.count(key)) << key << " was committed but is gone";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A process killed (SIGKILL) while its log is copied in the background and starts over:
// every committed write is in the file afterwards, and the file is whole.
TEST(LogCheckpointTest, AKillWhileTheLogIsCopiedKeepsEveryCommittedWrite)
{
    const auto dir = makeTempDir();
    const auto file = dir / "killed.sqlite3";
    makeLogFile(file);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // Each committed key as one line; "+" once the log has started over a few times.
        std::mutex out;
        auto say = [&](const std::string &line) {
            std::lock_guard lock(out);
            const std::string text = line + "\n";
            if (write(pipeFds[1], text.data(), text.size()) != ssize_t(text.size())) _exit(1);
        };
        try {
            pubserver::Database db(file, kSmallLog);
            std::vector<std::thread> threads;
            for (int i = 0; i < 4; ++i)
                threads.emplace_back([&, i] {
                    std::mt19937_64 random(200 + i);
                    bool told = false;
                    for (;;) {
                        const std::string key = randomKey(random);
                        {
                            auto lease = db.acquire(pubserver::Database::Use::Writing);
                            writeRow(*lease, random, key, 0);
                        }
                        say(key);
                        if (!told && db.logStats().restarts >= 5 && db.logStats().background >= 5) {
                            told = true;
                            say("+");
                        }
                    }
                });
            for (auto &t : threads)
                t.join();
        } catch (...) {}
        _exit(1);
    }
    close(pipeFds[1]);
    std::set<std::string> committed;
    bool rounds = false;
    std::string pending;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!rounds || committed.size() < 600) && std::chrono::steady_clock::now() < deadline) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line == "+")
                rounds = true;
            else
                committed.insert(line);
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    ASSERT_TRUE(rounds) << "the log did not go through its rounds";
    ASSERT_GE(committed.size(), 600u);

    EXPECT_EQ(integrity(file), "ok");
    pubserver::Connection check(file);
    std::set<std::string> stored;
    auto rows = check.query("SELECT k FROM t");
    while (rows.step())
        stored.insert(rows.text(0));
    std::size_t lost = 0;
    for (const std::string &key : committed)
        lost += stored.count(key) ? 0 : 1;
    EXPECT_EQ(lost, 0u) << "of " << committed.size() << " committed writes";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
