// Password guessing from outside: the brake counts per name and address, reserves each
// attempt before the hash, bounds the hashes at once, and refuses stored hashes whose
// rounds are outside the server's range.
#include "server_fixture.h"

#include "auth.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace testing_server;
using pubserver::Json;
using namespace std::chrono_literals;

namespace {
std::string loginRequest(const std::string &name, const std::string &password)
{
    const std::string body = Json{{"username", name}, {"password", password}}.dump();
    return "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/json\r\nContent-Length: "
           + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A login sent from `source`, a loopback address standing for one machine of the office.
int loginFrom(int port, const char *source, const std::string &name, const std::string &password)
{
    RawConnection connection(port, source);
    if (!connection.send(loginRequest(name, password))) return 0;
    return statusOf(connection.readAll(5s));
}
} // namespace

class LoginBrakeTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override { c.loginFailuresPerAddress = 12; }
};

// Guesses from one machine lock the name there only; inventing names runs into the limit of
// the address; the owner at another desk signs in all along.
TEST_F(LoginBrakeTest, FailuresCountPerNameAndAddress)
{
    const int port = server->port();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loginFrom(port, "127.0.0.2", "admin", "guess"), 401) << i;
    EXPECT_EQ(loginFrom(port, "127.0.0.2", "admin", kAdminPassword), 429) << "locked from the guessing machine";
    EXPECT_EQ(loginFrom(port, "127.0.0.3", "admin", kAdminPassword), 200) << "not from the owner's";

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(loginFrom(port, "127.0.0.2", "invented-" + std::to_string(i), "x"), 401) << i;
    EXPECT_EQ(loginFrom(port, "127.0.0.2", "invented-x", "x"), 429) << "the address as a whole is locked";
    EXPECT_EQ(loginFrom(port, "127.0.0.3", "admin", kAdminPassword), 200);
    EXPECT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
}

// Forty guesses at once: no more are checked than the brake allows.
TEST_F(LoginBrakeTest, SimultaneousGuessesAreReservedBeforeTheHash)
{
    std::atomic<int> refused{0}, locked{0}, other{0};
    std::vector<std::thread> guesses;
    for (int i = 0; i < 40; ++i)
        guesses.emplace_back([&, i] {
            const int status = loginFrom(server->port(), "127.0.0.4", "admin", "guess-" + std::to_string(i));
            (status == 401 ? refused : status == 429 ? locked : other)++;
        });
    for (std::thread &t : guesses)
        t.join();
    EXPECT_LE(refused.load(), 5);
    EXPECT_EQ(refused + locked, 40);
    EXPECT_EQ(other.load(), 0);
}

// A restored or planted hash with billions of rounds would hold a core for hours per login.
TEST_F(LoginBrakeTest, StoredHashesOutsideTheRoundsRangeNeverVerify)
{
    stopServer();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir / "main.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "UPDATE users SET password_hash = 'pbkdf2-sha256$2000000000$"
                     "AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=' WHERE username = 'admin'",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    startServer();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(loginReply("admin", kAdminPassword).status, 401);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// One hash at a time: logins beyond it wait a little, then are told the server is busy,
// while signed-in work goes on.
class BusyHashesTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        c.concurrentPasswordHashes = 1;
        c.passwordHashWait = 1ms;
        c.passwordIterations = 400000;
        c.loginFailuresPerAddress = 1000;
    }
};

TEST_F(BusyHashesTest, ConcurrentHashesAreBounded)
{
    std::atomic<int> busy{0}, refused{0};
    std::vector<std::thread> floods;
    for (int i = 0; i < 6; ++i)
        floods.emplace_back([&, i] {
            const int status = loginFrom(server->port(), "127.0.0.5", "invented-" + std::to_string(i), "x");
            (status == 503 ? busy : refused)++;
        });
    EXPECT_EQ(get("/books").status, 200);
    for (std::thread &t : floods)
        t.join();
    EXPECT_GE(busy.load(), 1) << "not every hash ran at once";
    EXPECT_GE(refused.load(), 1);
}

// The brake's memory stays bounded under a flood of names; locks are never dropped for room.
TEST(LoginThrottleTest, EntriesAreBoundedAndLocksKept)
{
    pubserver::LoginThrottle::Limits limits;
    limits.failuresPerName = 2;
    limits.failuresPerAddress = 1000000;
    limits.maxEntries = 50;
    pubserver::LoginThrottle throttle(limits);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(throttle.reserve("admin", "10.0.0.1"));
        throttle.failed("admin", "10.0.0.1");
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string address = "10.0.1." + std::to_string(i);
        if (throttle.reserve("n" + std::to_string(i), address)) throttle.failed("n" + std::to_string(i), address);
        ASSERT_LE(throttle.size(), 50u);
    }
    EXPECT_FALSE(throttle.reserve("admin", "10.0.0.1")) << "the lock survived the flood";
}
