// Concurrent writes share one transaction and one sync: the work of each request stands or
// falls alone inside its batch, a failed commit fails the whole batch, and a server killed
// while batches are being written keeps every answered save and nothing half written.
#include "database.h"
#include "page_cache.h"
#include "server_fixture.h"

#include <httplib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace testing_server;
using pubserver::Json;

namespace {
// Batches are not cut short by time here: the threads of a test may be slow to start.
constexpr pubserver::BatchLimits kPatient{64, std::chrono::minutes(1), std::chrono::microseconds(0)};

// A WAL file made by `schema`, with connections that write through one group.
struct GroupFile
{
    explicit GroupFile(const std::string &schema) : dir(makeTempDir()), file(dir / "group.sqlite3")
    {
        pubserver::Connection setup(file);
        setup.exec("PRAGMA journal_mode = WAL;" + schema);
    }
    ~GroupFile()
    {
        connections.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    pubserver::Connection &joined(pubserver::WriteGroup &group)
    {
        connections.push_back(std::make_unique<pubserver::Connection>(file));
        connections.back()->setWriteGroup(&group);
        return *connections.back();
    }
    std::filesystem::path dir;
    std::filesystem::path file;
    std::vector<std::unique_ptr<pubserver::Connection>> connections;
};

std::vector<std::string> column(pubserver::Connection &c, const std::string &sql)
{
    std::vector<std::string> values;
    auto rows = c.query(sql);
    while (rows.step())
        values.push_back(rows.text(0));
    return values;
}

// The holder's transaction runs `work`, then keeps the turn until `jobs` more writers wait
// behind it, so that they all land in its batch, in the order they came.
template <typename Job>
std::vector<std::thread> queueBehind(pubserver::WriteGroup &group, int jobs, Job job)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < jobs; ++i) {
        threads.emplace_back([job, i] { job(i); });
        while (group.queue().waiting() < std::size_t(i + 1))
            std::this_thread::yield();
    }
    return threads;
}

Json groupSale(const std::string &id, const Json &lines)
{
    Json h{{"id", id},
           {"invoiceNumber", 0},
           {"date", "2024-05-01 10:00"},
           {"clientId", "c-1"},
           {"clientName", "مكتبة"},
           {"total", 100.0},
           {"cashDiscount", 0.0},
           {"percentageDiscount", 0.0},
           {"netTotal", 100.0},
           {"isCash", 0},
           {"paymentSource", "bank"}};
    Json items = Json::array();
    int n = 0;
    for (const auto &[bookId, quantity] : lines.items()) {
        Json line = saleLine(id + "-l" + std::to_string(++n), bookId, quantity.get<int>());
        line["invoiceId"] = id;
        items.push_back(line);
    }
    return Json{{"invoice", h}, {"items", items}};
}
} // namespace

TEST(WriteGroupTest, FailedWorkUndoesOnlyItselfAndTheBatchIsCommittedAtOnce)
{
    GroupFile f("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER);");
    pubserver::WriteGroup group(f.file, kPatient);
    constexpr int kJobs = 6;
    std::vector<pubserver::Connection *> own;
    for (int i = 0; i < kJobs; ++i)
        own.push_back(&f.joined(group));
    pubserver::Connection &holder = f.joined(group);
    pubserver::Connection outside(f.file); // not in the group: sees what is committed

    std::atomic<int> worked{0};
    std::vector<std::string> outcome(kJobs);
    std::vector<std::int64_t> seen(kJobs, -1);
    bool leftoverStepped = true;
    std::vector<std::thread> threads;
    {
        pubserver::Transaction tx(holder);
        holder.run("INSERT INTO t (id, n) VALUES ('first', 0)");
        threads = queueBehind(group, kJobs, [&](int i) {
            pubserver::Connection &c = *own[i];
            try {
                pubserver::Transaction job(c);
                // Still open at the commit: the group resets it, and it cannot step afterwards.
                auto count = c.query("SELECT COUNT(*) FROM t");
                count.step();
                seen[i] = count.integer(0); // the batch's earlier work, committed or not
                c.run("INSERT INTO t (id, n) VALUES (?, ?)", "job-" + std::to_string(i), i);
                ++worked;
                if (i % 2 == 1) c.run("INSERT INTO t (id, n) VALUES ('first', ?)", i); // taken: refused
                job.commit();
                outcome[i] = "committed";
                if (i == 0) {
                    try {
                        count.step();
                    } catch (const pubserver::DbError &) {
                        leftoverStepped = false;
                    }
                }
            } catch (const pubserver::DbError &) {
                outcome[i] = "refused";
            }
        });
        EXPECT_TRUE(column(outside, "SELECT id FROM t").empty());
        tx.commit();
        EXPECT_EQ(worked.load(), kJobs) << "the holder's commit waited for the jobs queued behind it";
    }
    for (auto &t : threads)
        t.join();

    EXPECT_EQ(outcome,
              (std::vector<std::string>{"committed", "refused", "committed", "refused", "committed", "refused"}));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 2, 3, 3, 4}));
    EXPECT_FALSE(leftoverStepped);
    EXPECT_EQ(column(outside, "SELECT id FROM t ORDER BY id"),
              (std::vector<std::string>{"first", "job-0", "job-2", "job-4"}));
}

// The writer's page cache skips dropping the pages past the file's end when it holds none
// (b-tree splits on random keys park pages at a number past 1 GB for a moment), but an
// undone job that grew the file leaves pages there, which must go: the next jobs reuse
// those page numbers, and the file stays whole with exactly the kept rows.
TEST(WriteGroupTest, PagesPastTheEndOfAnUndoneJobAreDropped)
{
    GroupFile f("CREATE TABLE t (id TEXT PRIMARY KEY, body BLOB NOT NULL);");
    pubserver::WriteGroup group(f.file, kPatient);
    pubserver::Connection &c = f.joined(group);
    pubserver::Connection outside(f.file);
    const auto addRows = [&](int rows, const char *tag) {
        for (int i = 0; i < rows; ++i)
            c.run("INSERT INTO t (id, body) VALUES (hex(randomblob(16)), ?)", std::string(400, tag[0]));
    };
    const std::uint64_t skippedBefore = pubserver::pageCacheDropsSkipped();
    for (int round = 0; round < 3; ++round) {
        {
            pubserver::Transaction job(c);
            addRows(1500, "k");
            job.commit();
        }
        try {
            pubserver::Transaction job(c);
            addRows(1500, "u");
            throw std::runtime_error("refused");
        } catch (const std::runtime_error &) {}
    }
    {
        pubserver::Transaction job(c);
        addRows(500, "k");
        job.commit();
    }
    EXPECT_GT(pubserver::pageCacheDropsSkipped(), skippedBefore);
    EXPECT_EQ(column(outside, "SELECT COUNT(*) FROM t"), std::vector<std::string>{"5000"});
    EXPECT_EQ(column(outside, "SELECT COUNT(*) FROM t WHERE body = replace(hex(zeroblob(400)), '00', 'k')"),
              std::vector<std::string>{"5000"});
    EXPECT_EQ(column(outside, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// A job's undo is kept in memory up to a few MB, then in a file: a job that changed the
// pages of a large table (its undo too long for memory) and one that changed a few, each
// refused after its work, both leave the file as it was, and the next job of the batch is
// kept. Every commit's pages reach the log whole.
TEST(WriteGroupTest, LongAndShortUndoneJobsLeaveTheFileAsItWas)
{
    GroupFile f("CREATE TABLE t (id INTEGER PRIMARY KEY, body BLOB NOT NULL);");
    constexpr int kRows = 3000; // 3,000 pages and more: 12 MB of undo when all change
    {
        pubserver::Connection setup(f.file);
        pubserver::Transaction tx(setup);
        for (int i = 0; i < kRows; ++i)
            setup.run("INSERT INTO t (id, body) VALUES (?, zeroblob(3000))", std::int64_t(i));
        tx.commit();
    }
    pubserver::WriteGroup group(f.file, kPatient);
    pubserver::Connection &c = f.joined(group);
    pubserver::Connection outside(f.file);
    for (const char *changed : {"id >= 0", "id < 5"}) {
        try {
            pubserver::Transaction job(c);
            c.run(std::string("UPDATE t SET body = randomblob(3000) WHERE ") + changed);
            throw std::runtime_error("refused");
        } catch (const std::runtime_error &) {}
    }
    {
        pubserver::Transaction job(c);
        c.run("INSERT INTO t (id, body) VALUES (?, randomblob(3000))", std::int64_t(kRows));
        job.commit();
    }
    EXPECT_EQ(column(outside, "SELECT COUNT(*) FROM t WHERE body = zeroblob(3000)"),
              std::vector<std::string>{std::to_string(kRows)});
    EXPECT_EQ(column(outside, "SELECT COUNT(*) FROM t"), std::vector<std::string>{std::to_string(kRows + 1)});
    EXPECT_EQ(column(outside, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// Deferred foreign keys are checked by the COMMIT: one job's dangling row fails the batch,
// and every request in it hears so, whether it wrote its work itself or lent it; the group
// goes on writing afterwards.
TEST(WriteGroupTest, ACommitThatFailsFailsEveryRequestOfTheBatch)
{
    GroupFile f("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                "CREATE TABLE child (id TEXT PRIMARY KEY,"
                " parent_id TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);");
    pubserver::WriteGroup group(f.file, kPatient);
    pubserver::Connection &holder = f.joined(group);
    pubserver::Connection &a = f.joined(group);
    pubserver::Connection &b = f.joined(group);
    pubserver::Connection *jobs[] = {&a, &b};
    std::vector<std::string> outcome(2);
    bool holderFailed = false;
    std::vector<std::thread> threads;
    {
        pubserver::Transaction tx(holder);
        holder.run("INSERT INTO child (id, parent_id) VALUES ('orphan', 'nobody')");
        // One writes itself, the other lends its work.
        threads = queueBehind(group, 2, [&](int i) {
            const auto work = [&] { jobs[i]->run("INSERT INTO parent (id) VALUES (?)", "p-" + std::to_string(i)); };
            try {
                if (i == 0) {
                    pubserver::Transaction job(*jobs[i]);
                    work();
                    job.commit();
                } else {
                    pubserver::Transaction::run(*jobs[i], work);
                }
                outcome[i] = "committed";
            } catch (const pubserver::DbError &) {
                outcome[i] = "failed";
            }
        });
        try {
            tx.commit();
        } catch (const pubserver::DbError &) {
            holderFailed = true;
        }
    }
    for (auto &t : threads)
        t.join();
    EXPECT_TRUE(holderFailed);
    EXPECT_EQ(outcome, (std::vector<std::string>{"failed", "failed"}));

    pubserver::Connection outside(f.file);
    EXPECT_TRUE(column(outside, "SELECT id FROM parent UNION ALL SELECT id FROM child").empty());
    {
        pubserver::Transaction again(a);
        a.run("INSERT INTO parent (id) VALUES ('later')");
        again.commit();
    }
    EXPECT_EQ(column(outside, "SELECT id FROM parent"), (std::vector<std::string>{"later"}));
}

// The log is synced after the writer's turn: a commit returns only once a sync begun after
// it has ended, and the next writer writes and commits meanwhile.
TEST(WriteGroupTest, ACommitWaitsForTheLogsSyncWhileTheNextWriterGoesOn)
{
    GroupFile f("CREATE TABLE t (id TEXT PRIMARY KEY);");
    pubserver::WriteGroup group(f.file, kPatient);
    pubserver::Connection &a = f.joined(group);
    pubserver::Connection &b = f.joined(group);
    pubserver::Connection outside(f.file);

    std::mutex mutex;
    std::condition_variable changed;
    int syncsBegun = 0;
    bool released = false;
    group.setBeforeSync([&] {
        std::unique_lock lock(mutex);
        ++syncsBegun;
        changed.notify_all();
        // The first sync is held until the test lets it go.
        if (syncsBegun == 1) changed.wait(lock, [&] { return released; });
    });
    const auto save = [](pubserver::Connection &c, const char *id) {
        pubserver::Transaction tx(c);
        c.run("INSERT INTO t (id) VALUES (?)", id);
        tx.commit();
    };
    std::atomic<bool> firstReturned{false};
    std::thread first([&] {
        save(a, "first");
        firstReturned = true;
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return syncsBegun == 1; }));
    }
    // The first save is written but not yet on disk: its commit has not returned.
    save(b, "second");
    EXPECT_EQ(column(outside, "SELECT id FROM t ORDER BY id"), (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(firstReturned.load());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(syncsBegun, 2) << "the second save waited for a sync of its own";
        released = true;
    }
    changed.notify_all();
    first.join();
    EXPECT_TRUE(firstReturned.load());
    const pubserver::LogStats stats = group.logStats();
    EXPECT_EQ(stats.syncs, 2u);
    EXPECT_EQ(std::accumulate(stats.syncSteps.begin(), stats.syncSteps.end(), std::uint64_t(0)), 2u)
        << "each sync's time counted once";
}

namespace {
// A holder writes `holderSql`, then keeps the turn until every writer, each on a connection
// of its own, waits behind it; `job(i, connection)` is writer i's whole save.
struct QueuedGroup
{
    QueuedGroup(const std::string &schema, int jobs) : f(schema), group(f.file, kPatient), outside(f.file)
    {
        for (int i = 0; i < jobs; ++i)
            own.push_back(&f.joined(group));
    }
    template <typename Job>
    void runBehindHolder(const std::string &holderSql, Job job)
    {
        pubserver::Connection &holder = f.joined(group);
        std::vector<std::thread> threads;
        {
            pubserver::Transaction tx(holder);
            holder.run(holderSql);
            threads = queueBehind(group, int(own.size()), [&](int i) { job(i, *own[i]); });
            tx.commit();
        }
        for (auto &t : threads)
            t.join();
    }
    GroupFile f;
    pubserver::WriteGroup group;
    pubserver::Connection outside; // not in the group: sees what is committed
    std::vector<pubserver::Connection *> own;
};
} // namespace

// Writers that lend their work: the writer holding the turn runs it on its own thread, each
// piece in its own savepoint of the batch. A refusal undoes that piece alone and reaches its
// own writer as it was thrown; a transaction opened inside lent work is refused instead of
// waiting for itself; all of it is committed and synced once.
TEST(WriteGroupTest, LentWorkRunsOnTheTurnHoldersThreadEachPieceStandingAlone)
{
    constexpr int kJobs = 4;
    QueuedGroup q("CREATE TABLE t (id TEXT PRIMARY KEY);", kJobs);
    std::vector<std::thread::id> ranOn(kJobs);
    std::vector<std::string> outcome(kJobs);
    q.runBehindHolder("INSERT INTO t (id) VALUES ('first')", [&](int i, pubserver::Connection &c) {
        try {
            pubserver::Transaction::run(c, [&] {
                ranOn[i] = std::this_thread::get_id();
                c.run("INSERT INTO t (id) VALUES (?)", "job-" + std::to_string(i));
                if (i == 1) throw std::invalid_argument("refused 1");
                if (i == 3) pubserver::Transaction inner(c);
            });
            outcome[i] = "committed";
        } catch (const std::invalid_argument &refused) {
            outcome[i] = refused.what();
        } catch (const pubserver::DbError &error) {
            outcome[i] = std::string("db: ") + error.what();
        }
    });

    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(ranOn[i], std::this_thread::get_id()) << "job " << i;
    EXPECT_EQ(outcome, (std::vector<std::string>{"committed", "refused 1", "committed",
                                                 "db: a transaction inside a transaction of the same thread"}));
    EXPECT_EQ(column(q.outside, "SELECT id FROM t ORDER BY id"), (std::vector<std::string>{"first", "job-0", "job-2"}));
    EXPECT_EQ(q.group.logStats().syncs, 1u);
}

// Lent work and writers that write themselves, queued alternately: each lent piece runs on
// the thread of the writer just before it, the turn passes to the others, and everything
// lands in one batch in the order it came.
TEST(WriteGroupTest, LentAndOwnWorkAlternateInTheOrderTheyCame)
{
    constexpr int kJobs = 4;
    QueuedGroup q("CREATE TABLE t (seq INTEGER PRIMARY KEY, id TEXT NOT NULL);", kJobs);
    // Jobs 0 and 2 lend their work, 1 and 3 write themselves.
    std::vector<std::thread::id> caller(kJobs), ranOn(kJobs);
    q.runBehindHolder("INSERT INTO t (id) VALUES ('holder')", [&](int i, pubserver::Connection &c) {
        caller[i] = std::this_thread::get_id();
        const auto work = [&] {
            ranOn[i] = std::this_thread::get_id();
            c.run("INSERT INTO t (id) VALUES (?)", "job-" + std::to_string(i));
        };
        if (i % 2 == 0) {
            pubserver::Transaction::run(c, work);
        } else {
            pubserver::Transaction mine(c);
            work();
            mine.commit();
        }
    });

    EXPECT_EQ(ranOn[0], std::this_thread::get_id());
    EXPECT_EQ(ranOn[1], caller[1]);
    EXPECT_EQ(ranOn[2], caller[1]);
    EXPECT_EQ(ranOn[3], caller[3]);
    EXPECT_EQ(column(q.outside, "SELECT id FROM t ORDER BY seq"),
              (std::vector<std::string>{"holder", "job-0", "job-1", "job-2", "job-3"}));
    EXPECT_EQ(q.group.logStats().syncs, 1u);
}

class GroupCommitTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_EQ(post("/books", book("b-1", "كتاب", 100)).status, 201);
        // A sale of 1,000 takes this one below the lowest stock a 32-bit number holds.
        ASSERT_EQ(post("/books", book("b-low", "حد", -2147483000)).status, 201);
        ASSERT_EQ(post("/clients", client("c-1", "مكتبة")).status, 201);
    }

    int stockOf(const std::string &id)
    {
        for (const Json &b : get("/books").json())
            if (b["id"] == id) return b["quantity"].get<int>();
        ADD_FAILURE() << "no book " << id;
        return 0;
    }

    // Every stored sale whole: numbers 1 … n without repeats, b-1's stock down by one per
    // sale, one journal entry per sale, and the ledger balanced. Answers the stored ids.
    std::set<std::string> checkWholeSales()
    {
        std::set<std::string> ids;
        std::set<int> numbers;
        for (const Json &d : get("/sales-invoices").json()) {
            ids.insert(d["id"].get<std::string>());
            numbers.insert(d["invoiceNumber"].get<int>());
        }
        EXPECT_EQ(numbers.size(), ids.size());
        if (!numbers.empty()) {
            EXPECT_EQ(*numbers.begin(), 1);
            EXPECT_EQ(*numbers.rbegin(), int(ids.size()));
        }
        EXPECT_EQ(stockOf("b-1"), 100 - int(ids.size()));
        EXPECT_EQ(stockOf("b-low"), -2147483000);
        EXPECT_EQ(get("/journal-entries").json().size(), ids.size());
        expectBalancedTrialBalance();
        return ids;
    }
};

// Good saves and refused ones side by side: a refusal found after some of the save was
// written (the second line's stock), a duplicate id, a bad line. Only the good ones stay.
TEST_F(GroupCommitTest, RefusedSavesAmongParallelOnesLeaveNothing)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 12;
    std::mutex mutex;
    std::set<std::string> accepted;
    std::vector<std::string> wrong;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k) {
                const std::string id = "inv-" + std::to_string(t) + "-" + std::to_string(k);
                Json body;
                int expected = 201;
                switch (k % 4) {
                case 0: body = groupSale(id, Json{{"b-1", 1}}); break;
                case 1:
                    body = groupSale(id, Json{{"b-1", 1}, {"b-low", 1000}});
                    expected = 400;
                    break;
                case 2: // the id of this thread's last good save
                    body = groupSale("inv-" + std::to_string(t) + "-" + std::to_string(k - 2), Json{{"b-1", 1}});
                    expected = 409;
                    break;
                default:
                    body = groupSale(id, Json{{"b-1", 1}});
                    body["items"][0]["quantity"] = 1.5;
                    expected = 400;
                }
                const int status = post("/sales-invoices", body).status;
                std::lock_guard lock(mutex);
                if (status != expected) wrong.push_back(id + ": " + std::to_string(status));
                if (status == 201) accepted.insert(id);
            }
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " unexpected answers, first " << (wrong.empty() ? "" : wrong[0]);
    EXPECT_EQ(accepted.size(), std::size_t(kThreads * kEach / 4));
    EXPECT_EQ(checkWholeSales(), accepted);
}

// The server is killed (SIGKILL) while eight clients save: after a restart every answered
// save is there, and whatever else was stored is whole.
TEST_F(GroupCommitTest, AKillDuringBatchedSavesKeepsAnsweredOnesAndNoHalfSave)
{
    stopServer();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The server alone in a process of its own, until it is killed.
        close(pipeFds[0]);
        int port = -1;
        try {
            pubserver::Server killed(config);
            killed.start();
            port = killed.port();
            if (write(pipeFds[1], &port, sizeof port) != sizeof port) _exit(1);
            for (;;)
                pause();
        } catch (...) {}
        _exit(1);
    }
    close(pipeFds[1]);
    int port = -1;
    const bool started = read(pipeFds[0], &port, sizeof port) == sizeof port && port > 0;
    close(pipeFds[0]);
    if (!started) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the server did not start";
    }

    std::atomic<int> answered{0};
    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&, t] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_read_timeout(std::chrono::seconds(30));
            const httplib::Headers headers{{"Authorization", "Bearer " + token}};
            for (int k = 0;; ++k) {
                const std::string id = "kill-" + std::to_string(t) + "-" + std::to_string(k);
                const Json body = groupSale(id, Json{{"b-1", 1}});
                auto res = cli.Post("/api/sales-invoices", headers, body.dump(), "application/json");
                if (!res) return; // killed
                if (res->status != 201) continue;
                std::lock_guard lock(mutex);
                acknowledged.insert(id);
                ++answered;
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answered < 40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (auto &c : clients)
        c.join();
    ASSERT_GE(acknowledged.size(), 40u);

    startServer();
    token = login("admin", kAdminPassword);
    const std::set<std::string> stored = checkWholeSales();
    for (const std::string &id : acknowledged)
        EXPECT_TRUE(stored.count(id)) << id << " was answered but is gone";
}
