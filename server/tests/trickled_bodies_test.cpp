// Bodies that never finish arriving: one account trickling large bodies over many
// connections held every worker, and a body shorter than its length was never answered.
#include "server_fixture.h"

#include <httplib.h>

#include <algorithm>
#include <iostream>
#include <thread>

using namespace testing_server;
using pubserver::Json;
using namespace std::chrono_literals;

namespace {
using BodyClock = std::chrono::steady_clock;

// Pings asked while something else goes on: how many came back within a second, and the
// slowest (a ping with no answer counts as its whole wait).
struct PingTally
{
    int asked = 0;
    int withinASecond = 0;
    std::chrono::milliseconds slowest{0};

    void ask(int port)
    {
        httplib::Client cli("127.0.0.1", port);
        cli.set_keep_alive(false);
        cli.set_connection_timeout(3s);
        cli.set_read_timeout(3s);
        const auto started = BodyClock::now();
        const auto result = cli.Get("/api/ping");
        const auto took = elapsedSince(started);
        ++asked;
        if (result && result->status == 200 && took < 1s) ++withinASecond;
        slowest = std::max(slowest, took);
    }
    std::string text() const
    {
        return std::to_string(withinASecond) + " of " + std::to_string(asked) + " pings within a second, slowest "
               + std::to_string(slowest.count()) + " ms";
    }
};

std::string bodyHead(const std::string &path, const std::string &token, std::size_t length,
                     const char *type = "application/json")
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
           + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}
} // namespace

// A worker read each body over 64 KB until it was whole, for up to the body's deadline, and the
// route's permission was checked only once it was: 33 connections of any signed-in account,
// a byte every few seconds each, stopped the API.
class TrickledBodiesTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override { c.workerThreads = 32; }

    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_EQ(post("/users",
                       Json{{"id", "u-none"}, {"username", "keyless"}, {"password", "pw"}, {"permissions", "[]"}})
                      .status,
                  201);
        ASSERT_EQ(post("/users", Json{{"id", "u-writer"},
                                      {"username", "writer"},
                                      {"password", "pw"},
                                      {"permissions", R"(["add_book"])"}})
                      .status,
                  201);
    }
};

TEST_F(TrickledBodiesTest, OneAccountTricklingLargeBodiesLeavesTheApiAnswering)
{
    const std::string adminToken = token;
    struct Case
    {
        const char *who;
        std::string token;
        int refused; // what the connections not kept are answered
        std::size_t keptAtMost; // connections whose bodies are still taken
    };
    const Case cases[] = {
        {"an account holding no key", login("keyless", "pw"), 403, 0},
        {"an account that may add books", login("writer", "pw"), 503, 8},
    };
    constexpr int kConnections = 64;
    constexpr std::size_t kLength = 500000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < kConnections; ++i) {
            slow.push_back(std::make_unique<RawConnection>(server->port()));
            ASSERT_TRUE(slow.back()->connected());
            // 70 KB at once (blanks before a JSON value), then a byte now and then.
            slow.back()->send(bodyHead("/api/books", c.token, kLength) + std::string(70 * 1024, ' '));
        }
        const auto started = BodyClock::now();
        auto lastTrickle = started;
        PingTally pings;
        while (elapsedSince(started) < 6s) {
            if (BodyClock::now() - lastTrickle >= 2s) {
                lastTrickle = BodyClock::now();
                for (auto &connection : slow)
                    connection->send(" ");
            }
            pings.ask(server->port());
            std::this_thread::sleep_for(200ms);
        }
        std::cout << "[ measured ] " << kConnections << " trickling bodies of " << c.who << ": " << pings.text()
                  << "\n";
        EXPECT_EQ(pings.withinASecond, pings.asked) << pings.text();

        // Those refused were answered from the header, before their body; the rest wait for it.
        int refused = 0;
        std::size_t waiting = 0;
        for (auto &connection : slow) {
            const std::string answer = connection->readAll(50ms);
            if (statusOf(answer) == c.refused)
                ++refused;
            else if (answer.empty() && !connection->closedWithin(1ms))
                ++waiting;
            else
                ADD_FAILURE() << "unexpected answer: " << answer.substr(0, 200);
        }
        EXPECT_LE(waiting, c.keptAtMost);
        EXPECT_EQ(std::size_t(refused) + waiting, std::size_t(kConnections));

        // Meanwhile another account saves a large record, and a slow but steady one arrives.
        token = adminToken;
        EXPECT_EQ(post("/books", book("b-" + std::to_string(refused), std::string(200 * 1024, 'x'), 1)).status, 201);
        const std::string steadyBody = book("s-" + std::to_string(refused), std::string(300 * 1024, 'y'), 1).dump();
        RawConnection steady(server->port());
        steady.send(bodyHead("/api/books", adminToken, steadyBody.size()));
        for (std::size_t at = 0; at < steadyBody.size(); at += 100 * 1024) {
            std::this_thread::sleep_for(300ms);
            steady.send(steadyBody.substr(at, 100 * 1024));
        }
        EXPECT_EQ(statusOf(steady.readAll(5s)), 201);
    }
    // The writer's own large saves go on once its trickling connections are gone.
    token = login("writer", "pw");
    EXPECT_EQ(post("/books", book("w-1", std::string(200 * 1024, 'w'), 1)).status, 201);
}

// A body shorter than its length was never answered: the connection was dropped at the body's
// deadline (two minutes) without a word. It is answered 400 once the client falls silent.
class ShortBodiesTest : public ServerTest
{
protected:
    static constexpr auto kSilence = 1s;
    static constexpr auto kBodyTime = 4s;
    void adjust(pubserver::ServerConfig &c) override
    {
        c.socketIoTimeout = kSilence;
        c.requestBodyTimeout = kBodyTime;
    }
};

TEST_F(ShortBodiesTest, AreAnsweredOnceTheClientFallsSilent)
{
    struct Case
    {
        const char *what;
        std::string head;
        std::size_t sent; // of the body, at once
        std::chrono::milliseconds trickle; // then a byte this often (0: silence)
        std::chrono::milliseconds within;
    };
    const Case cases[] = {
        {"small record", bodyHead("/api/books", token, 1000), 500, 0ms, kSilence + 2s},
        {"large record", bodyHead("/api/books", token, 300000), 100000, 0ms, kSilence + 2s},
        {"upload", bodyHead("/api/backup/restore-db-file", token, 300000, "application/octet-stream"), 100000, 0ms,
         kSilence + 2s},
        {"login",
         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n",
         10, 0ms, kSilence + 2s},
        {"small record trickled past its deadline", bodyHead("/api/books", token, 1000), 10, 300ms, kBodyTime + 2s},
        {"large record trickled past its deadline", bodyHead("/api/books", token, 300000), 100000, 300ms,
         kBodyTime + 2s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.send(c.head + std::string(c.sent, ' ')));
        const auto started = BodyClock::now();
        std::string answer;
        while (answer.empty() && elapsedSince(started) < c.within) {
            if (c.trickle.count() > 0) connection.send(" ");
            answer = connection.readAll(c.trickle.count() > 0 ? c.trickle : 100ms);
        }
        answer += connection.readAll(200ms);
        EXPECT_EQ(statusOf(answer), 400) << answer;
        const auto took = elapsedSince(started);
        EXPECT_LT(took, c.within);
        std::cout << "[ measured ] " << c.what << ": answered " << statusOf(answer) << " after " << took.count()
                  << " ms\n";
        EXPECT_TRUE(connection.closedWithin(3s));
        EXPECT_EQ(get("/ping").status, 200);
    }
    EXPECT_EQ(get("/books").json().size(), 0u);
}
