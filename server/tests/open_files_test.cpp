// The server's executable under the common limit of 1,024 open files: connections that
// trickle their header from two addresses used up the descriptors, and every other request
// waited in the listening queue until they were let go at the header deadline (10 s).
#include "server_fixture.h"

#include "http_front.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

extern char **environ;

using namespace testing_server;
using namespace std::chrono_literals;

namespace {
using FilesClock = std::chrono::steady_clock;

int unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The server's executable with the open-files limit `soft`/`hard`, stopped when this goes.
class LimitedServer
{
public:
    LimitedServer(rlim_t soft, rlim_t hard) : dir_(makeTempDir()), port_(unusedPort())
    {
        const std::string portText = std::to_string(port_);
        const std::string dataDir = (dir_ / "data").string();
        std::vector<std::string> environment{"PUBLISHING_ADMIN_PASSWORD=files-test-password"};
        for (char **e = environ; *e; ++e)
            if (std::string_view(*e).rfind("PUBLISHING_ADMIN_PASSWORD=", 0) != 0) environment.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const char *argv[] = {PUBLISHING_SERVER_BINARY, "--port", portText.c_str(), "--data-dir", dataDir.c_str(),
                              "--disk-reserve-mb",      "0",      nullptr};
        const rlimit limit{soft, hard};
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls safe after a fork of a threaded process.
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::execve(PUBLISHING_SERVER_BINARY, const_cast<char **>(argv), envp.data());
            ::_exit(127);
        }
    }
    ~LimitedServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // True once it answers a ping (the first start hashes the administrator's password).
    bool waitUntilUp()
    {
        for (auto started = FilesClock::now(); elapsedSince(started) < 60s * kSlowdown;
             std::this_thread::sleep_for(50ms)) {
            int status = 0;
            if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) return false;
            httplib::Client cli("127.0.0.1", port_);
            if (auto r = cli.Get("/api/ping"); r && r->status == 200) return true;
        }
        return false;
    }
    int port() const { return port_; }

private:
    std::filesystem::path dir_;
    int port_;
    pid_t pid_ = -1;
};
} // namespace

TEST(OpenFilesTest, HeaderTricklersUpToTheLimitLeaveOtherRequestsAnswered)
{
    constexpr int kTricklers = 1020;
    // This process holds the other end of every connection.
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_cur < own.rlim_max) {
        own.rlim_cur = own.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &own);
    }
    if (own.rlim_cur < kTricklers + 200) GTEST_SKIP() << "this process may open only " << own.rlim_cur << " files";

    struct Case
    {
        const char *what;
        rlim_t hard;
        bool allKept; // every trickling connection is still open at the end
    };
    const Case cases[] = {
        {"soft and hard limit 1,024", 1024, false},
        {"soft limit 1,024 below a hard limit of 4,096", 4096, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LimitedServer server(1024, c.hard);
        ASSERT_TRUE(server.waitUntilUp());
        std::vector<std::unique_ptr<RawConnection>> tricklers;
        for (int i = 0; i < kTricklers; ++i) {
            tricklers.push_back(std::make_unique<RawConnection>(server.port(), i % 2 ? "127.0.0.2" : "127.0.0.3"));
            ASSERT_TRUE(tricklers.back()->connected()) << i;
            tricklers.back()->send("GET /api/books HTTP/1.1\r\n");
        }
        // Well within the header deadline (10 s) of the first of them.
        const auto started = FilesClock::now();
        int asked = 0;
        // Within two seconds: without the budget a ping waits out the header deadline (10 s); a
        // machine busy with other builds has been seen to take just over one.
        int answered = 0;
        int busy = 0; // of those, 503
        std::chrono::milliseconds slowest{0};
        while (elapsedSince(started) < 5s) {
            for (auto &connection : tricklers)
                connection->send("X");
            httplib::Client cli("127.0.0.1", server.port());
            cli.set_connection_timeout(3s);
            cli.set_read_timeout(3s);
            const auto asking = FilesClock::now();
            const auto result = cli.Get("/api/ping");
            const auto took = elapsedSince(asking);
            ++asked;
            slowest = std::max(slowest, took);
            if (result && (result->status == 200 || result->status == 503) && took < 2s) {
                ++answered;
                busy += result->status == 503 ? 1 : 0;
            }
            std::this_thread::sleep_for(250ms);
        }
        int open = 0;
        for (auto &connection : tricklers)
            open += connection->closedWithin(1ms) ? 0 : 1;
        std::cout << "[ measured ] " << kTricklers << " header tricklers, " << c.what << ": " << answered << " of "
                  << asked << " pings answered within two seconds (" << busy << " of them 503), slowest "
                  << slowest.count() << " ms; " << open << " tricklers still open\n";
        EXPECT_EQ(answered, asked);
        EXPECT_EQ(busy, 0) << "room is made from the address that holds the most";
        if (c.allKept) {
            EXPECT_EQ(open, kTricklers) << "the soft limit is raised to the hard one";
        } else {
            EXPECT_LT(open, kTricklers) << "room was made from the addresses that hold the most";
            EXPECT_GT(open, kTricklers / 2);
        }
        tricklers.clear();
        httplib::Client cli("127.0.0.1", server.port());
        const auto after = cli.Get("/api/ping");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->status, 200);
    }
}

namespace {
// A guarded server of `workers` workers within a budget of `connections`, whose "/hold"
// keeps its worker until `release`, and whose "/ping" answers at once.
class HoldingServer
{
public:
    HoldingServer(std::size_t connections, std::size_t workers) : http_(limitsOf(connections, workers), hooks())
    {
        port_ = http_.listen("127.0.0.1", 0);
    }
    ~HoldingServer()
    {
        release();
        http_.stop();
    }

    int port() const { return port_; }
    // Connections that each hold a worker, once every one of them does.
    std::vector<std::unique_ptr<RawConnection>> holdWorkers(int count)
    {
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<RawConnection>(port_));
            held.back()->send(kHold);
        }
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, 10s, [&] { return inside_ == count; }));
        return held;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    static constexpr const char *kHold = "GET /hold HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    static constexpr const char *kPing = "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

private:
    static pubserver::FrontLimits limitsOf(std::size_t connections, std::size_t workers)
    {
        pubserver::FrontLimits limits;
        limits.maxConnections = connections;
        limits.workers = workers;
        return limits;
    }
    pubserver::FrontHooks hooks()
    {
        pubserver::FrontHooks hooks;
        hooks.screen = [](const pubserver::Request &, std::string &) { return std::optional<pubserver::Answer>(); };
        hooks.isUpload = [](const pubserver::Request &) { return false; };
        hooks.judge = [](const pubserver::Request &) { return std::optional<pubserver::Answer>(); };
        hooks.handle = [this](pubserver::Request &req, pubserver::Answer &res) {
            if (req.path == "/hold") {
                std::unique_lock lock(mutex_);
                ++inside_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
                res.setText(200, "held", "text/plain");
            } else if (req.path == "/ping") {
                res.setText(200, "ok", "text/plain");
            } else {
                res.status = 404;
            }
        };
        return hooks;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool released_ = false;
    pubserver::HttpFront http_;
    int port_ = 0;
};
} // namespace

// Over the budget of connections with every one of them in a worker, nobody waits to make
// room: a new connection is answered 503 at once instead of waiting in the listening queue.
TEST(ConnectionBudgetTest, ANewConnectionIsAnswered503WhenNoneWaitsToMakeRoom)
{
    HoldingServer server(4, 4);
    ASSERT_GT(server.port(), 0);
    auto held = server.holdWorkers(4);
    RawConnection over(server.port());
    const auto started = FilesClock::now();
    over.send(HoldingServer::kPing);
    const std::string answer = over.readAll(2s);
    EXPECT_EQ(statusOf(answer), 503) << answer;
    EXPECT_LT(elapsedSince(started), 1s);
    server.release();
    for (auto &connection : held)
        EXPECT_EQ(statusOf(connection->readAll(2s)), 200);
    held.clear();
    // Once there is room again, new connections are served.
    bool served = false;
    for (auto until = FilesClock::now() + 5s; !served && FilesClock::now() < until; std::this_thread::sleep_for(20ms)) {
        RawConnection again(server.port());
        again.send(HoldingServer::kPing);
        served = statusOf(again.readAll(1s)) == 200;
    }
    EXPECT_TRUE(served);
}

// Connections opened while every worker is busy wait in the waiting room, not queued for a
// worker: over the budget, room is made by closing one of them, and the new connection is
// not refused.
TEST(ConnectionBudgetTest, IdleConnectionsMadeWhileWorkersAreBusyAreClosedToMakeRoom)
{
    HoldingServer server(8, 2);
    ASSERT_GT(server.port(), 0);
    auto held = server.holdWorkers(2);
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 6; ++i)
        idle.push_back(std::make_unique<RawConnection>(server.port()));
    std::this_thread::sleep_for(100ms); // all of them accepted
    RawConnection over(server.port());
    over.send(HoldingServer::kPing);
    int closed = 0;
    for (auto &connection : idle)
        closed += connection->closedWithin(200ms) ? 1 : 0;
    EXPECT_EQ(closed, 1) << "the oldest idle connection makes room";
    server.release();
    EXPECT_EQ(statusOf(over.readAll(2s)), 200) << "not refused: room was made";
    for (auto &connection : held)
        EXPECT_EQ(statusOf(connection->readAll(2s)), 200);
}
