// Clients that take their answers slowly: long lists were copied into a room of a few hundred
// megabytes as fast as they were made and cut off once it or an account's slice of it was
// full, so that five clerks loading both invoice lists over a VPN got most of them cut; and
// kept journals held by slow readers were counted nowhere, so a client starting a journal
// after each save grew the server by a journal a time. What waits for a client now waits in a
// file on the data disk, counted against its account's share.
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
using SlowClock = std::chrono::steady_clock;

std::string slowGet(const std::string &path, const std::string &token)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The body of one whole answer (with a length or chunked); nullopt while it is not all in.
std::optional<std::string> wholeBody(const std::string &bytes)
{
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    const std::string head = lowered(bytes.substr(0, end));
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
        std::string out;
        std::size_t at = end + 4;
        while (true) {
            const std::size_t line = bytes.find("\r\n", at);
            if (line == std::string::npos) return std::nullopt;
            const std::size_t size = std::stoul(bytes.substr(at, line - at), nullptr, 16);
            if (size == 0) return out;
            if (bytes.size() < line + 2 + size + 2) return std::nullopt;
            out.append(bytes, line + 2, size);
            at = line + 2 + size + 2;
        }
    }
    const std::size_t at = head.find("content-length:");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t length = std::stoull(head.substr(at + 15));
    if (bytes.size() < end + 4 + length) return std::nullopt;
    return bytes.substr(end + 4, length);
}

// Reads an answer at about `rate` bytes a second until it is whole, the connection ends, or
// `limit` passes: the body, or what came.
struct SlowRead
{
    int status = 0;
    std::optional<std::string> body;
    std::size_t bytes = 0;
};

SlowRead readSlowly(RawConnection &connection, std::size_t rate, std::chrono::milliseconds limit)
{
    constexpr auto kStep = 100ms;
    const std::size_t perStep = std::max<std::size_t>(1, rate / 10);
    std::string bytes;
    SlowRead read;
    const auto started = SlowClock::now();
    while (!(read.body = wholeBody(bytes)) && elapsedSince(started) < limit) {
        const auto step = SlowClock::now();
        const std::string more = connection.readSome(perStep, 5s);
        if (more.empty()) break;
        bytes += more;
        std::this_thread::sleep_until(step + kStep);
    }
    read.status = statusOf(bytes);
    read.bytes = bytes.size();
    return read;
}
} // namespace

// Memory for a few tens of KB of an answer; lists of hundreds of KB, read at 40 KB/s.
class SlowReadersTest : public ServerTest
{
protected:
    static constexpr std::size_t kRoom = 64 * 1024;

    void adjust(pubserver::ServerConfig &c) override
    {
        c.answerMemoryBytes = kRoom;
        // Sockets that hold little of a list, as on a slow link.
        c.answerSendBuffer = 16 * 1024;
        c.slowTransferGrace = 2s;
        c.minTransferRate = 8 * 1024;
    }
    std::string account(const std::string &name, const char *keys = "[]")
    {
        EXPECT_EQ(post("/users",
                       Json{{"id", "u-" + name}, {"username", name}, {"password", "pw"}, {"permissions", keys}})
                      .status,
                  201);
        return login(name, "pw");
    }
};

TEST_F(SlowReadersTest, FiveAccountsReadingTwoLongListsSlowlyAtOnceGetThemWhole)
{
    addRecords(server->port(), token, "/api/books", 80, 4 * 1024);
    addRecords(server->port(), token, "/api/clients", 80, 4 * 1024);
    const std::string books = get("/books").body;
    const std::string clients = get("/clients").body;
    ASSERT_GT(books.size(), 4 * kRoom);
    ASSERT_GT(clients.size(), 4 * kRoom);

    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int a = 0; a < 5; ++a) {
        const std::string clerk = account("clerk" + std::to_string(a));
        for (const char *path : {"/api/books", "/api/clients"}) {
            connections.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.1", 4096));
            ASSERT_TRUE(connections.back()->send(slowGet(path, clerk)));
        }
    }
    std::vector<SlowRead> reads(connections.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < connections.size(); ++i)
        readers.emplace_back([&, i] { reads[i] = readSlowly(*connections[i], 40 * 1024, 60s * kSlowdown); });
    // While they read, what the workers made beyond the memory waits on the disk.
    std::this_thread::sleep_for(1s);
    const auto held = server->heldAnswers();
    for (auto &reader : readers)
        reader.join();
    std::cout << "[ measured ] 10 lists of about " << books.size() / 1024
              << " KB read at 40 KB/s: " << held.bytes / 1024 << " KB held in files after a second\n";
    EXPECT_GT(held.bytes, 0u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reads[i].status, 200);
        ASSERT_TRUE(reads[i].body) << reads[i].bytes << " bytes came";
        EXPECT_TRUE(*reads[i].body == (i % 2 ? clients : books));
    }
    auto figures = server->heldAnswers();
    for (const auto started = SlowClock::now(); figures.bytes > 0 && elapsedSince(started) < 2s;
         std::this_thread::sleep_for(20ms))
        figures = server->heldAnswers();
    EXPECT_EQ(figures.bytes, 0u) << "every file given back";
}

// The invoices' list streamed (never kept), a keyless account holding six of them open at a
// little above the least rate, its share of a small budget soon taken.
class SlowAccountTest : public SlowReadersTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        SlowReadersTest::adjust(c);
        c.heldAnswerBytes = 512 * 1024;
        c.answerPieceSize = 16 * 1024;
    }
};

TEST_F(SlowAccountTest, OneAccountsSlowAnswersCutNoOtherAccountsList)
{
    // Invoices of 150 lines each, several at a time.
    std::vector<std::thread> writers;
    std::atomic<int> saved{0};
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            httplib::Client cli("127.0.0.1", server->port());
            cli.set_bearer_token_auth(token.c_str());
            for (int i = w; i < 60; i += 4) {
                Json items = Json::array();
                for (int k = 0; k < 150; ++k)
                    items.push_back(Json{{"id", "l-" + std::to_string(i) + "-" + std::to_string(k)},
                                         {"quantity", 0},
                                         {"price", 0},
                                         {"total", 0}});
                const Json body{{"invoice",
                                 {{"id", "i-" + std::to_string(i)}, {"invoiceNumber", i + 1}, {"date", "2024-05-01"}}},
                                {"items", items}};
                const auto result = cli.Post("/api/sales-invoices", body.dump(), "application/json");
                if (result && result->status == 201) ++saved;
            }
        });
    for (auto &writer : writers)
        writer.join();
    ASSERT_EQ(saved.load(), 60);
    const std::string expected = get("/sales-invoices").body;
    ASSERT_GT(expected.size(), 4 * kRoom);
    const std::string keyless = account("keyless");
    const std::string editor = account("editor", R"(["edit_invoices"])");

    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 6; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.1", 4096));
        ASSERT_TRUE(slow.back()->send(slowGet("/api/sales-invoices", keyless)));
    }
    std::vector<SlowRead> slowReads(slow.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < slow.size(); ++i)
        readers.emplace_back([&, i] { slowReads[i] = readSlowly(*slow[i], 12 * 1024, 8s); });
    std::this_thread::sleep_for(1s);
    // The administrator and another editor read theirs fast, several times, whole.
    for (const std::string &who : {token, editor})
        for (int round = 0; round < 3; ++round) {
            httplib::Client cli("127.0.0.1", server->port());
            cli.set_read_timeout(30s);
            cli.set_bearer_token_auth(who.c_str());
            const auto result = cli.Get("/api/sales-invoices");
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 200);
            EXPECT_TRUE(result->body == expected) << result->body.size() << " of " << expected.size() << " bytes";
        }
    for (auto &reader : readers)
        reader.join();
    // The slow ones were begun or refused before their answers were made; none was cut.
    int begun = 0;
    for (const SlowRead &read : slowReads) {
        EXPECT_TRUE(read.status == 200 || read.status == 503) << read.status;
        begun += read.status == 200 ? 1 : 0;
    }
    EXPECT_GE(begun, 1);
    std::cout << "[ measured ] 6 slow lists of one account: " << begun << " begun, " << 6 - begun
              << " refused before they were made\n";
}

// The journal kept whole, a new version after each save; a slow account starts one journal
// after each save and reads a little of each.
class SlowJournalReadersTest : public SlowReadersTest
{
protected:
    static constexpr std::size_t kBudget = 768 * 1024;
    void adjust(pubserver::ServerConfig &c) override
    {
        SlowReadersTest::adjust(c);
        c.heldAnswerBytes = kBudget;
        c.slowTransferGrace = 60s;
        c.keptListQuiet = 20ms;
    }
    Json entry(int i)
    {
        Json entry{{"id", "e-" + std::to_string(i)},
                   {"date", "2024-05-10 09:30:00.000"},
                   {"description", std::string(20 * 1024, 'd')},
                   {"reference", ""},
                   {"referenceType", "manual"},
                   {"isPosted", 1},
                   {"type", "manual"},
                   {"entryNumber", 0}};
        const std::string id = "e-" + std::to_string(i);
        Json items =
            Json::array({Json{{"id", id + "-d"}, {"accountId", "acc_general_expense"}, {"debit", 10}, {"credit", 0}},
                         Json{{"id", id + "-c"}, {"accountId", "acc_cash"}, {"debit", 0}, {"credit", 10}}});
        return Json{{"entry", entry}, {"items", items}};
    }
};

TEST_F(SlowJournalReadersTest, HoldNoMoreThanTheirShareAndTheAccountIsRefusedBeyondIt)
{
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(post("/journal-entries", entry(i)).status, 201);
    const std::string slowAccount = account("slow");
    const std::string other = account("other");
    std::vector<std::unique_ptr<RawConnection>> held;
    std::size_t version = 0;
    int refused = 0;
    for (int save = 0; save < 10 && refused == 0; ++save) {
        ASSERT_EQ(post("/journal-entries", entry(100 + save)).status, 201);
        version = get("/journal-entries").body.size();
        held.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.1", 4096));
        ASSERT_TRUE(held.back()->send(slowGet("/api/journal-entries", slowAccount)));
        const std::string first = held.back()->readSome(12, 10s);
        if (statusOf(first) == 503) ++refused;
        // Its body is made after its head has gone.
        std::this_thread::sleep_for(200ms);
        const auto figures = server->heldAnswers();
        std::cout << "[ measured ] after save " << save + 1 << ": " << figures.bytes / 1024 << " KB held, "
                  << figures.mostByOne / 1024 << " KB by one account (journal " << version / 1024 << " KB)\n";
        // Its share is the whole budget while it alone holds any; one answer may begin below it.
        EXPECT_LE(figures.mostByOne, kBudget + version);
    }
    EXPECT_EQ(refused, 1) << "a further request of the account is refused once it holds its share";
    // Another account is served meanwhile, its journal whole.
    token = other;
    const Reply journal = get("/journal-entries");
    EXPECT_EQ(journal.status, 200);
    EXPECT_EQ(journal.body.size(), version);
    // Once the slow reader's connections close, its share is free again.
    held.clear();
    token = slowAccount;
    Reply again;
    for (const auto started = SlowClock::now(); elapsedSince(started) < 5s; std::this_thread::sleep_for(50ms))
        if ((again = get("/journal-entries")).status == 200) break;
    EXPECT_EQ(again.status, 200);
    auto figures = server->heldAnswers();
    for (const auto started = SlowClock::now(); figures.bytes > 0 && elapsedSince(started) < 2s;
         std::this_thread::sleep_for(20ms))
        figures = server->heldAnswers();
    EXPECT_EQ(figures.bytes, 0u);
}
