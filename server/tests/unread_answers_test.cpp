// Answers their clients do not read, and bodies that drip: a worker wrote each answer itself
// and waited for room on the socket, so any signed-in account asking for a long list on many
// connections and reading nothing held every worker; and the waiting room counted bodies by
// the length their header declared, so a few accounts dripping bodies shut out everyone's
// larger saves.
#include "server_fixture.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>

using namespace testing_server;
using pubserver::Json;
using namespace std::chrono_literals;

namespace {
using AnswerClock = std::chrono::steady_clock;

// A client that takes a few KB of its socket at a time.
constexpr int kSmallReceiveBuffer = 4096;

std::string listRequest(const std::string &token)
{
    return "GET /api/books HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
}

// The header of a book's save of `length` bytes, sent without its body.
std::string saveHead(const std::string &token, std::size_t length)
{
    return "POST /api/books HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
           + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// How long a ping and a large save of another account took, while something else goes on.
struct Promptness
{
    int pings = 0;
    int pingsAnswered = 0;
    std::chrono::milliseconds slowestPing{0};
    int saves = 0;
    int savesDone = 0;
    std::chrono::milliseconds slowestSave{0};

    void ping(int port)
    {
        httplib::Client cli("127.0.0.1", port);
        cli.set_keep_alive(false);
        cli.set_connection_timeout(15s);
        cli.set_read_timeout(15s);
        const auto started = AnswerClock::now();
        const auto result = cli.Get("/api/ping");
        ++pings;
        if (result && result->status == 200) ++pingsAnswered;
        slowestPing = std::max(slowestPing, elapsedSince(started));
    }
    void save(int port, const std::string &token, const std::string &id)
    {
        httplib::Client cli("127.0.0.1", port);
        cli.set_keep_alive(false);
        cli.set_connection_timeout(15s);
        cli.set_read_timeout(15s);
        cli.set_bearer_token_auth(token.c_str());
        const auto started = AnswerClock::now();
        const auto result =
            cli.Post("/api/books", book(id, std::string(100 * 1024, 'a'), 1).dump(), "application/json");
        ++saves;
        if (result && result->status == 201) ++savesDone;
        slowestSave = std::max(slowestSave, elapsedSince(started));
    }
    std::string text() const
    {
        return std::to_string(pingsAnswered) + " of " + std::to_string(pings) + " pings answered, slowest "
               + std::to_string(slowestPing.count()) + " ms; " + std::to_string(savesDone) + " of "
               + std::to_string(saves) + " saves of 100 KB done, slowest " + std::to_string(slowestSave.count())
               + " ms";
    }
};

// One answer with a length, taken off the front of `bytes`; nullopt while it is not all in.
std::optional<std::string> takeAnswer(std::string &bytes)
{
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    const std::string head = bytes.substr(0, end);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::size_t at = lower.find("content-length:");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t length = std::stoull(head.substr(at + 15));
    if (bytes.size() < end + 4 + length) return std::nullopt;
    std::string answer = bytes.substr(0, end + 4 + length);
    bytes.erase(0, end + 4 + length);
    return answer;
}
} // namespace

// A list of about 6 MB, more than the sockets of a client that does not read take in.
class UnreadAnswersTest : public ServerTest
{
protected:
    static constexpr int kBooks = 750;
    static constexpr std::size_t kBookSize = 8 * 1024;
    static constexpr int kWorkers = 8;

    void adjust(pubserver::ServerConfig &c) override { c.workerThreads = kWorkers; }
    virtual int books() const { return kBooks; }
    virtual std::size_t bookSize() const { return kBookSize; }

    void SetUp() override
    {
        ServerTest::SetUp();
        ASSERT_EQ(post("/users",
                       Json{{"id", "u-none"}, {"username", "keyless"}, {"password", "pw"}, {"permissions", "[]"}})
                      .status,
                  201);
        addRecords(server->port(), token, "/api/books", books(), bookSize());
    }
};

TEST_F(UnreadAnswersTest, ClientsNotReadingALongListHoldNoWorker)
{
    const std::string keyless = login("keyless", "pw");
    // Three times the workers, each asking for the list and reading nothing.
    std::vector<std::unique_ptr<RawConnection>> unread;
    for (int i = 0; i < 3 * kWorkers; ++i) {
        unread.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.1", kSmallReceiveBuffer));
        ASSERT_TRUE(unread.back()->connected());
        ASSERT_TRUE(unread.back()->send(listRequest(keyless)));
    }
    // Each list is made and its first bytes sent (a byte taken frees no room worth a mention).
    std::vector<std::string> taken;
    for (auto &connection : unread) {
        taken.push_back(connection->readSome(1, 60s));
        ASSERT_EQ(taken.back().size(), 1u);
    }
    // Meanwhile pings and another account's large saves are answered at once, not once the
    // socket waits of the unread answers end.
    const auto started = AnswerClock::now();
    Promptness during;
    for (int round = 0; elapsedSince(started) < 5s; ++round) {
        during.ping(server->port());
        during.save(server->port(), token, "a-" + std::to_string(round));
        std::this_thread::sleep_for(200ms);
    }
    std::cout << "[ measured ] " << unread.size() << " unread lists of " << kBooks * kBookSize / 1024
              << " KB: " << during.text() << "\n";
    EXPECT_EQ(during.pingsAnswered, during.pings) << during.text();
    EXPECT_EQ(during.savesDone, during.saves) << during.text();
    EXPECT_LT(during.slowestPing, 2s) << during.text();
    EXPECT_LT(during.slowestSave, 2s) << during.text();

    // A few answers of the account waited for their client, and are sent whole once it reads;
    // the rest were cut off.
    int whole = 0;
    for (std::size_t i = 0; i < unread.size(); ++i) {
        RawConnection *connection = unread[i].get();
        std::string bytes = taken[i];
        const auto readFrom = AnswerClock::now();
        std::optional<std::string> answer;
        while (!answer && elapsedSince(readFrom) < 30s) {
            const std::string more = connection->readSome(256 * 1024, 2s);
            if (more.empty()) break;
            bytes += more;
            answer = takeAnswer(bytes);
        }
        if (answer && statusOf(*answer) == 200) ++whole;
    }
    std::cout << "[ measured ] " << whole << " of " << unread.size() << " unread lists sent whole once read\n";
    EXPECT_GE(whole, 1);
    EXPECT_LE(whole, 8);

    // The account's answers are its own again once those connections are gone.
    unread.clear();
    token = keyless;
    EXPECT_EQ(get("/books").json().size(), std::size_t(kBooks + during.savesDone));
}

TEST_F(UnreadAnswersTest, ASlowButSteadyReaderGetsItsAnswersWhole)
{
    // Two requests at once on one connection: the list, taken a little at a time, and then
    // the next request on the same connection once the list has gone.
    RawConnection reader(server->port(), "127.0.0.1", kSmallReceiveBuffer);
    ASSERT_TRUE(reader.send(listRequest(token) + "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string bytes;
    std::vector<std::string> answers;
    const auto started = AnswerClock::now();
    while (answers.size() < 2 && elapsedSince(started) < 60s) {
        const std::string more = reader.readSome(16 * 1024, 15s);
        if (more.empty()) break;
        bytes += more;
        while (auto answer = takeAnswer(bytes))
            answers.push_back(std::move(*answer));
        std::this_thread::sleep_for(5ms);
    }
    std::cout << "[ measured ] a list read 16 KB at a time: " << answers.size() << " answers in "
              << elapsedSince(started).count() << " ms\n";
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(statusOf(answers[0]), 200);
    const Json list = Json::parse(answers[0].substr(answers[0].find("\r\n\r\n") + 4));
    EXPECT_EQ(list.size(), std::size_t(kBooks));
    EXPECT_EQ(statusOf(answers[1]), 200);
    EXPECT_TRUE(bytes.empty());
}

// Each request of an account already holding its share of unread answers was worked on in
// full - its whole list read and built - before the room for its answer was found taken: 40
// connections of one account, opened anew every few seconds, kept the workers building lists.
TEST_F(UnreadAnswersTest, AnAccountHoldingItsShareIsRefusedBeforeAnyWork)
{
    constexpr int kShare = 8; // answers an account may leave unread
    const std::string busyText = "الخادم مشغول حالياً، حاول مرة أخرى بعد قليل";
    const int port = server->port();
    ASSERT_EQ(post("/users", Json{{"id", "u-writer"},
                                  {"username", "writer"},
                                  {"password", "pw"},
                                  {"permissions", R"(["add_book"])"}})
                  .status,
              201);
    const std::string admin = token;
    const std::string writer = login("writer", "pw");
    const std::string keyless = login("keyless", "pw");

    // One answer read until it is whole, from what `connection` has given so far.
    auto readAnswer = [](RawConnection &connection, std::string bytes) {
        std::optional<std::string> answer = takeAnswer(bytes);
        const auto started = AnswerClock::now();
        while (!answer && elapsedSince(started) < 30s) {
            const std::string more = connection.readSome(256 * 1024, 5s);
            if (more.empty()) break;
            bytes += more;
            answer = takeAnswer(bytes);
        }
        return answer.value_or(bytes);
    };
    // A request on a connection of its own: its answer, and how long that took to come.
    auto ask = [&](const std::string &request) {
        RawConnection connection(port);
        const auto started = AnswerClock::now();
        connection.send(request);
        std::string answer = readAnswer(connection, {});
        return std::make_pair(std::move(answer), elapsedSince(started));
    };
    const std::string smallBook = book("w-small", "small", 1).dump();
    // What the held account asks: each is refused at once with the server's busy text.
    struct Refused
    {
        const char *what;
        std::string request;
    };
    const Refused refused[] = {
        {"the long list", listRequest(writer)},
        {"a small save", saveHead(writer, smallBook.size()) + smallBook},
        // Its header alone: the refusal comes before the body is sent.
        {"a large save", saveHead(writer, 300 * 1024)},
    };
    auto heldShare = [&] {
        std::vector<std::unique_ptr<RawConnection>> unread;
        for (int i = 0; i < kShare; ++i) {
            unread.push_back(std::make_unique<RawConnection>(port, "127.0.0.1", kSmallReceiveBuffer));
            EXPECT_TRUE(unread.back()->send(listRequest(writer)));
        }
        return unread;
    };
    // Whether the account's list is served now, read as a client reads it.
    auto listServed = [&](const std::string &who) {
        httplib::Client cli("127.0.0.1", port);
        cli.set_read_timeout(30s);
        cli.set_bearer_token_auth(who.c_str());
        const auto result = cli.Get("/api/books");
        return result ? result->status : 0;
    };

    struct Release
    {
        const char *how;
        bool read; // else closed
    };
    for (const Release release :
         {Release{"the held answers are read", true}, Release{"their connections close", false}}) {
        SCOPED_TRACE(release.how);
        auto unread = heldShare();
        // Each of them begun; a worker holds it only until the client's socket is full.
        std::vector<std::string> begun;
        for (auto &connection : unread) {
            begun.push_back(connection->readSome(1, 60s));
            ASSERT_EQ(begun.back().size(), 1u);
        }
        std::pair<std::string, std::chrono::milliseconds> first;
        const auto started = AnswerClock::now();
        do {
            first = ask(refused[0].request);
        } while (statusOf(first.first) == 200 && elapsedSince(started) < 10s);
        ASSERT_EQ(statusOf(first.first), 503) << first.first.substr(0, 200);

        for (const Refused &c : refused) {
            SCOPED_TRACE(c.what);
            const auto [answer, took] = ask(c.request);
            std::cout << "[ measured ] " << c.what << " of an account holding " << kShare
                      << " unread lists: refused in " << took.count() << " ms\n";
            EXPECT_EQ(statusOf(answer), 503) << answer.substr(0, 200);
            EXPECT_NE(answer.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << answer;
            EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), busyText);
            EXPECT_LT(took, kSlowdown * 500ms);
        }
        // Meanwhile the other accounts are served their lists whole, and pings answered.
        EXPECT_EQ(listServed(admin), 200);
        EXPECT_EQ(listServed(keyless), 200);
        Promptness others;
        others.ping(port);
        others.save(port, admin, std::string("a-") + (release.read ? "read" : "closed"));
        EXPECT_EQ(others.pingsAnswered, 1) << others.text();
        EXPECT_EQ(others.savesDone, 1) << others.text();

        if (release.read) {
            for (std::size_t i = 0; i < unread.size(); ++i)
                EXPECT_EQ(statusOf(readAnswer(*unread[i], begun[i])), 200);
            // An answer read whole gave its room back before its last byte arrived.
            EXPECT_EQ(listServed(writer), 200);
        } else {
            unread.clear();
            // Noticed as the waiting room next looks at those sockets, a moment later.
            int status = 0;
            const auto closed = AnswerClock::now();
            while ((status = listServed(writer)) == 503 && elapsedSince(closed) < 2s)
                std::this_thread::sleep_for(20ms);
            EXPECT_EQ(status, 200);
        }
    }
}

// The figures of the whole case, run by hand (--gtest_also_run_disabled_tests): 3,000 books of
// 3 KB (a list of 9.2 MB), 32 workers, 40 connections of an account holding no key asking for
// the list and reading nothing, opened anew every 9 s, for 45 s; meanwhile one client pings
// and another, the administrator, saves a book of 100 KB, each again as soon as answered.
class UnreadAnswersScenario : public UnreadAnswersTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override { c.workerThreads = 32; }
    int books() const override { return 3000; }
    std::size_t bookSize() const override { return 3 * 1024; }
};

TEST_F(UnreadAnswersScenario, DISABLED_FortyUnreadListsForFortyFiveSeconds)
{
    const std::string keyless = login("keyless", "pw");
    const int port = server->port();
    std::atomic<bool> over{false};
    std::thread opener([&] {
        while (!over) {
            std::vector<std::unique_ptr<RawConnection>> unread;
            for (int i = 0; i < 40; ++i) {
                unread.push_back(std::make_unique<RawConnection>(port, "127.0.0.1", kSmallReceiveBuffer));
                unread.back()->send(listRequest(keyless));
            }
            const auto opened = AnswerClock::now();
            while (!over && elapsedSince(opened) < 9s)
                std::this_thread::sleep_for(50ms);
        }
    });
    std::vector<std::chrono::milliseconds> pingTimes, saveTimes;
    int pingsAsked = 0, savesAsked = 0;
    const auto started = AnswerClock::now();
    std::thread pinger([&] {
        while (elapsedSince(started) < 45s) {
            Promptness one;
            one.ping(port);
            ++pingsAsked;
            if (one.pingsAnswered == 1) pingTimes.push_back(one.slowestPing);
        }
    });
    std::thread saver([&] {
        for (int round = 0; elapsedSince(started) < 45s; ++round) {
            Promptness one;
            one.save(port, token, "x-" + std::to_string(round));
            ++savesAsked;
            if (one.savesDone == 1) saveTimes.push_back(one.slowestSave);
        }
    });
    pinger.join();
    saver.join();
    over = true;
    opener.join();
    auto summary = [](std::vector<std::chrono::milliseconds> times) {
        std::sort(times.begin(), times.end());
        if (times.empty()) return std::string("none");
        const auto overASecond = std::count_if(times.begin(), times.end(), [](auto t) { return t > 1s; });
        return "median " + std::to_string(times[times.size() / 2].count()) + " ms, slowest "
               + std::to_string(times.back().count()) + " ms, " + std::to_string(overASecond) + " over a second";
    };
    std::cout << "[ measured ] pings: " << pingTimes.size() << " of " << pingsAsked << " came back ("
              << summary(pingTimes) << "); administrator's saves: " << saveTimes.size() << " of " << savesAsked
              << " done (" << summary(saveTimes) << ")\n";
}

// A burst of one account's list requests, its connections reading nothing: every worker began a
// list of 9 MB - read and built whole - before any of them was found unread, and all but a few
// were then cut off. An account's requests now take turns on a quarter of the workers.
TEST_F(UnreadAnswersScenario, ABurstOfOneAccountBeginsNoMoreListsThanItMayLeaveUnread)
{
    constexpr int kShare = 8; // answers an account may leave unread, and its turns on 32 workers
    constexpr int kBurst = 40;
    const std::string keyless = login("keyless", "pw");
    const int port = server->port();
    std::vector<std::unique_ptr<RawConnection>> unread;
    const auto started = AnswerClock::now();
    for (int i = 0; i < kBurst; ++i) {
        unread.push_back(std::make_unique<RawConnection>(port, "127.0.0.1", kSmallReceiveBuffer));
        ASSERT_TRUE(unread.back()->send(listRequest(keyless)));
    }
    Promptness meanwhile;
    meanwhile.ping(port);
    meanwhile.save(port, token, "meanwhile");
    // Each has its list begun or is refused; its status line tells which.
    int begun = 0;
    int refused = 0;
    for (auto &connection : unread) {
        std::string head;
        while (head.size() < 12) {
            const std::string more = connection->readSome(12 - head.size(), 60s);
            if (more.empty()) break;
            head += more;
        }
        const int status = statusOf(head);
        if (status == 200)
            ++begun;
        else if (status == 503)
            ++refused;
        else
            ADD_FAILURE() << "unexpected answer: " << head;
    }
    std::cout << "[ measured ] a burst of " << kBurst << " unread lists of one account: " << begun << " begun, "
              << refused << " refused, all answered in " << elapsedSince(started).count() << " ms; " << meanwhile.text()
              << "\n";
    // A few more than its share may begin: a turn goes on while the lists before it are on
    // their way to their clients' full sockets.
    EXPECT_GE(begun, 1);
    EXPECT_LE(begun, 2 * kShare);
    EXPECT_EQ(begun + refused, kBurst);
    EXPECT_EQ(meanwhile.pingsAnswered, 1) << meanwhile.text();
    EXPECT_EQ(meanwhile.savesDone, 1) << meanwhile.text();
}

TEST_F(UnreadAnswersTest, AClientReadingOnSixConnectionsIsNeverRefused)
{
    // As the desktop client does, a handful of connections at once, each reading what it asked.
    constexpr int kConnections = 6;
    constexpr int kRounds = 4;
    std::atomic<int> served{0};
    std::vector<std::string> failures(kConnections);
    std::vector<std::thread> threads;
    for (int c = 0; c < kConnections; ++c)
        threads.emplace_back([&, c] {
            httplib::Client cli("127.0.0.1", server->port());
            cli.set_read_timeout(30s);
            cli.set_bearer_token_auth(token.c_str());
            for (int round = 0; round < kRounds; ++round) {
                const auto result = cli.Get("/api/books");
                if (result && result->status == 200)
                    ++served;
                else
                    failures[c] = result ? std::to_string(result->status) + " " + result->body.substr(0, 100)
                                         : std::string("no answer");
            }
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(served.load(), kConnections * kRounds);
    for (const std::string &failure : failures)
        EXPECT_EQ(failure, "");
}

// Requests of one account beyond its turns on the workers wait for one in the waiting room,
// without a worker, and are refused once they have waited the longest a read may.
class AccountTurnsTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        c.workerThreads = 8; // two turns for an account
        c.socketIoTimeout = 2s;
    }
};

TEST_F(AccountTurnsTest, WaitForATurnWithoutHoldingOthersUp)
{
    ASSERT_EQ(post("/users", Json{{"id", "u-none"}, {"username", "keyless"}, {"password", "pw"}, {"permissions", "[]"}})
                  .status,
              201);
    const std::string admin = token;
    const std::string keyless = login("keyless", "pw");
    const int port = server->port();
    // Two restores of the administrator, their bodies coming a little at a time, each read by
    // a worker on one of its turns.
    std::vector<std::unique_ptr<RawConnection>> uploads;
    for (int i = 0; i < 2; ++i) {
        uploads.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(uploads.back()->send("POST /api/backup/restore-db-file HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                         "Authorization: Bearer "
                                         + admin
                                         + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                           "10000000\r\n\r\n"
                                         + std::string(1024, 'x')));
    }
    auto trickle = [&](std::chrono::milliseconds span, RawConnection *until = nullptr) {
        const auto from = AnswerClock::now();
        std::string bytes;
        while (elapsedSince(from) < span) {
            for (auto &upload : uploads)
                if (upload) upload->send(std::string(64, 'x'));
            if (until) {
                bytes += until->readAll(1ms);
                if (statusOf(bytes) != 0 && bytes.find("\r\n\r\n") != std::string::npos) break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return bytes;
    };
    trickle(500ms);
    const std::string notes = "GET /api/notes HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + admin
                              + "\r\nConnection: close\r\n\r\n";

    // The administrator's next request waits; another account is served at once meanwhile.
    RawConnection waiting(port);
    const auto sent = AnswerClock::now();
    ASSERT_TRUE(waiting.send(notes));
    token = keyless;
    const auto asked = AnswerClock::now();
    EXPECT_EQ(get("/notes").status, 200);
    EXPECT_LT(elapsedSince(asked), kSlowdown * 1s);
    EXPECT_EQ(trickle(1s, &waiting), "");
    // Past the longest wait of a read, it is refused with the busy text.
    const std::string refusal = trickle(5s, &waiting) + waiting.readAll(200ms);
    EXPECT_EQ(statusOf(refusal), 503) << refusal;
    EXPECT_NE(refusal.find("الخادم مشغول حالياً، حاول مرة أخرى بعد قليل"), std::string::npos) << refusal;
    EXPECT_GE(elapsedSince(sent), 1500ms);

    // Once one of the restores ends, a waiting request takes its turn at once.
    RawConnection next(port);
    ASSERT_TRUE(next.send(notes));
    EXPECT_EQ(trickle(300ms, &next), "");
    uploads[0].reset();
    const auto freed = AnswerClock::now();
    const std::string answer = trickle(5s, &next);
    EXPECT_EQ(statusOf(answer), 200) << answer;
    EXPECT_LT(elapsedSince(freed), kSlowdown * 1s);
}

// Bodies of 8 MB declared, dripping after their first 70 KB.
class DrippingBodiesTest : public ServerTest
{
protected:
    static constexpr int kAccounts = 4;
    static constexpr int kPerAccount = 8;
    static constexpr std::size_t kDeclared = 8 * 1024 * 1024;

    void SetUp() override
    {
        ServerTest::SetUp();
        for (int a = 0; a < kAccounts; ++a) {
            const std::string name = "clerk" + std::to_string(a);
            ASSERT_EQ(post("/users", Json{{"id", "u-" + name},
                                          {"username", name},
                                          {"password", "pw"},
                                          {"permissions", R"(["edit_invoices"])"}})
                          .status,
                      201);
        }
    }

    // Every account's connections, their header and 70 KB sent.
    std::vector<std::unique_ptr<RawConnection>> startDripping()
    {
        std::vector<std::unique_ptr<RawConnection>> dripping;
        for (int a = 0; a < kAccounts; ++a) {
            const std::string clerk = login("clerk" + std::to_string(a), "pw");
            for (int i = 0; i < kPerAccount; ++i) {
                dripping.push_back(std::make_unique<RawConnection>(server->port()));
                dripping.back()->send("POST /api/sales-invoices HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                                      + clerk + "\r\nContent-Type: application/json\r\nContent-Length: "
                                      + std::to_string(kDeclared) + "\r\n\r\n" + std::string(70 * 1024, ' '));
            }
        }
        return dripping;
    }
};

TEST_F(DrippingBodiesTest, DoNotShutOtherAccountsOutOfTheWaitingRoom)
{
    auto dripping = startDripping();
    const std::string admin = token;
    // Each account holds its eight; none was turned away (they hold little of the room).
    for (auto &connection : dripping) {
        EXPECT_TRUE(connection->send(" "));
        EXPECT_EQ(connection->readAll(50ms), "");
    }
    Promptness saves;
    for (int round = 0; round < 5; ++round) {
        for (auto &connection : dripping)
            connection->send(" ");
        saves.save(server->port(), admin, "s-" + std::to_string(round));
    }
    std::cout << "[ measured ] " << dripping.size() << " dripping bodies of 8 MB: " << saves.text() << "\n";
    EXPECT_EQ(saves.savesDone, saves.saves) << saves.text();
}

class SlowBodiesTest : public DrippingBodiesTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        c.slowTransferGrace = 1s;
        c.minTransferRate = 64 * 1024;
    }
};

TEST_F(SlowBodiesTest, AreAnsweredOnceTheyFallBelowTheLeastRate)
{
    auto dripping = startDripping();
    // A byte every half second keeps each of them from falling silent, but far below the rate.
    const auto started = AnswerClock::now();
    std::vector<int> statuses(dripping.size(), 0);
    std::vector<std::string> answers(dripping.size());
    while (elapsedSince(started) < 30s
           && std::any_of(statuses.begin(), statuses.end(), [](int status) { return status == 0; })) {
        for (std::size_t i = 0; i < dripping.size(); ++i) {
            if (statuses[i] != 0) continue;
            dripping[i]->send(" ");
            answers[i] += dripping[i]->readAll(1ms);
            statuses[i] = statusOf(answers[i]);
        }
        std::this_thread::sleep_for(500ms);
    }
    std::cout << "[ measured ] dripping bodies answered after " << elapsedSince(started).count() << " ms\n";
    for (const int status : statuses)
        EXPECT_EQ(status, 400);
    // A large save at a steady pace goes through.
    EXPECT_EQ(post("/books", book("steady", std::string(300 * 1024, 'y'), 1)).status, 201);
}
