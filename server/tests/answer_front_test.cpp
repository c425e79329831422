// How answers leave the server: a Range header made the library repeat an answer made in
// memory once per range (gigabytes for a logo); a client on a slow line never received a long
// list, cut off when the socket signalled no room for ten seconds; many accounts leaving long
// answers unread still held workers (a long kept list was written by a worker as its client
// took it, and any answer once the room was full); and HTTP/1.0 clients were sent chunks.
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
using FrontClock = std::chrono::steady_clock;

std::string frontHead(const std::string &answer)
{
    return answer.substr(0, answer.find("\r\n\r\n"));
}

std::string frontBody(const std::string &answer)
{
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

bool frontHasField(const std::string &answer, const std::string &field)
{
    std::string head = frontHead(answer);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return head.find("\r\n" + field) != std::string::npos;
}

// The body of a chunked answer; nullopt while it has not ended.
std::optional<std::string> frontUnchunked(const std::string &body)
{
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t line = body.find("\r\n", at);
        if (line == std::string::npos) return std::nullopt;
        const std::size_t size = std::stoul(body.substr(at, line - at), nullptr, 16);
        if (size == 0) return body.compare(line, 4, "\r\n\r\n") == 0 ? std::optional(out) : std::nullopt;
        if (body.size() < line + 2 + size + 2) return std::nullopt;
        out.append(body, line + 2, size);
        at = line + 2 + size + 2;
    }
}

// The list's body once the whole answer is in (with a length or in chunks); nullopt before.
std::optional<std::string> frontWholeBody(const std::string &bytes)
{
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    if (frontHasField(bytes, "transfer-encoding: chunked")) return frontUnchunked(bytes.substr(end + 4));
    std::string head = frontHead(bytes);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::size_t at = head.find("content-length:");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t length = std::stoull(head.substr(at + 15));
    if (bytes.size() < end + 4 + length) return std::nullopt;
    return bytes.substr(end + 4, length);
}

std::string frontGet(const std::string &path, const std::string &token, const char *version = "HTTP/1.1")
{
    return "GET " + path + " " + version + "\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
}

} // namespace

class RangeRequests : public ServerTest
{};

TEST_F(RangeRequests, AreAnsweredWithTheWholeAnswerOnce)
{
    // A logo of 800 KB: its answer is made in memory, as every JSON answer but the long lists.
    std::string logo(800 * 1024, 'A');
    ASSERT_EQ(put("/settings/logo", Json{{"logo", logo}}).status, 200);
    const Reply plain = get("/settings/logo");
    ASSERT_EQ(plain.status, 200);

    std::string many = "bytes=0-";
    for (int i = 1; i < 1000; ++i)
        many += ",0-";
    struct Case
    {
        const char *what;
        std::map<std::string, std::string> headers;
    };
    const Case cases[] = {
        {"1,000 ranges", {{"Range", many}}},
        {"one range, cut", {{"Range", "bytes=0-99"}}},
        {"a range past the end", {{"Range", "bytes=99999999-"}}},
        {"a range with If-Range", {{"Range", "bytes=10-20"}, {"If-Range", "\"x\""}}},
        {"a malformed range", {{"Range", "bytes=z"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto headers = c.headers;
        headers["Authorization"] = "Bearer " + token;
        const Reply reply = send("GET", "/api/settings/logo", std::nullopt, headers);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body.size(), plain.body.size());
        EXPECT_TRUE(reply.body == plain.body);
        EXPECT_EQ(reply.contentType, plain.contentType);
    }
    // Also a list kept whole, and a request with ranges on a kept-alive connection followed by another.
    RawConnection raw(server->port());
    ASSERT_TRUE(raw.send("GET /api/settings/logo HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
                         + "\r\nRange: " + many
                         + "\r\nrange: bytes=0-1\r\n\r\nGET /api/ping HTTP/1.1\r\nHost: "
                           "127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string both = raw.readAll(10s * kSlowdown);
    EXPECT_EQ(statusOf(both), 200);
    EXPECT_EQ(both.find("multipart/byteranges"), std::string::npos);
    const std::size_t second = both.find("HTTP/1.1 200", 12);
    ASSERT_NE(second, std::string::npos) << "the ping after it is answered on the same connection";
    EXPECT_TRUE(both.find(plain.body) == both.find("\r\n\r\n") + 4);
    EXPECT_EQ(get("/ping").status, 200);
}

// A list streamed in pieces (longer than a piece) to an HTTP/1.0 client, which knows no chunks.
class OldHttpClients : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override { c.answerPieceSize = 16 * 1024; }
};

TEST_F(OldHttpClients, GetAStreamedListUnframedAndTheConnectionClosed)
{
    addRecords(server->port(), token, "/api/clients", 60, 2048);
    const Reply expected = get("/clients");
    ASSERT_EQ(expected.status, 200);
    ASSERT_GT(expected.body.size(), 100u * 1024);

    for (const char *connection : {"", "Connection: keep-alive\r\n"}) {
        SCOPED_TRACE(connection);
        RawConnection raw(server->port());
        ASSERT_TRUE(raw.send("GET /api/clients HTTP/1.0\r\nHost: 127.0.0.1\r\n" + std::string(connection)
                             + "Authorization: Bearer " + token + "\r\n\r\n"));
        const std::string answer = raw.readAll(10s * kSlowdown);
        EXPECT_EQ(statusOf(answer), 200);
        EXPECT_FALSE(frontHasField(answer, "transfer-encoding")) << frontHead(answer);
        EXPECT_TRUE(frontHasField(answer, "connection: close")) << frontHead(answer);
        EXPECT_TRUE(frontBody(answer) == expected.body) << "the pieces as they are, to the end of the connection";
        EXPECT_TRUE(raw.closedWithin(1s));
    }
    // HTTP/1.1 still gets chunks, on a connection kept alive.
    RawConnection raw(server->port());
    ASSERT_TRUE(raw.send(frontGet("/api/clients", token) + "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const std::string bytes = raw.readAll(2s * kSlowdown);
    EXPECT_TRUE(frontHasField(bytes, "transfer-encoding: chunked"));
    const auto body = frontWholeBody(bytes);
    ASSERT_TRUE(body);
    EXPECT_TRUE(*body == expected.body);
    const std::size_t ping = bytes.rfind("HTTP/1.1 200");
    ASSERT_NE(ping, 0u) << "the ping after the list is answered on the same connection";
    EXPECT_EQ(bytes.compare(ping - 5, 5, "0\r\n\r\n"), 0);
}

// Lists of about 3 MB: the books (an answer kept whole, sent from its shared bytes) and the
// parties (longer than a piece, read and sent in pieces). The answer's time for a single write
// is a second here, so that a client taking a few KB at a time without a signal of room for
// that long shows in a test of seconds.
class SlowLinks : public ServerTest
{
protected:
    static constexpr int kRecords = 380;
    static constexpr std::size_t kRecordSize = 8 * 1024;

    void adjust(pubserver::ServerConfig &c) override
    {
        c.socketIoTimeout = 1s;
        c.slowTransferGrace = 2s;
        c.minTransferRate = 8 * 1024;
        c.answerSendBuffer = 0; // the system's, grown as it likes: the hardest case
    }
};

TEST_F(SlowLinks, AClientReadingAtThirtyKilobytesASecondGetsTheWholeList)
{
    addRecords(server->port(), token, "/api/books", kRecords, kRecordSize);
    addRecords(server->port(), token, "/api/clients", kRecords, kRecordSize);
    for (const char *path : {"/api/books", "/api/clients"}) {
        SCOPED_TRACE(path);
        const Reply expected = get(std::string(path).substr(4));
        ASSERT_EQ(expected.status, 200);
        ASSERT_GT(expected.body.size(), 3u * 1024 * 1024);
        // About 30 KB a second for several seconds, long past a second without room on the
        // socket; then the rest as fast as it comes (the whole list at 30 KB/s would take
        // minutes), within the least rate all along.
        RawConnection reader(server->port(), "127.0.0.1", 16 * 1024);
        ASSERT_TRUE(reader.send(frontGet(path, token)));
        std::string bytes;
        const auto started = FrontClock::now();
        while (elapsedSince(started) < 5s) {
            const std::string more = reader.readSome(3 * 1024, 2s);
            if (more.empty()) break;
            bytes += more;
            std::this_thread::sleep_for(100ms);
        }
        const std::size_t slowly = bytes.size();
        std::optional<std::string> body;
        while (!(body = frontWholeBody(bytes)) && elapsedSince(started) < 60s * kSlowdown) {
            const std::string more = reader.readSome(1 << 20, 5s);
            if (more.empty()) break;
            bytes += more;
        }
        std::cout << "[ measured ] " << path << ": " << slowly << " bytes read slowly in 5 s, then " << bytes.size()
                  << " in all\n";
        EXPECT_GT(slowly, 100u * 1024);
        ASSERT_TRUE(body) << bytes.size() << " bytes arrived";
        EXPECT_TRUE(*body == expected.body);
    }
}

TEST_F(SlowLinks, AClientThatStopsReadingIsCutOffAtTheLeastRate)
{
    addRecords(server->port(), token, "/api/clients", kRecords, kRecordSize);
    const std::size_t length = get("/clients").body.size();
    RawConnection reader(server->port(), "127.0.0.1", 4096);
    ASSERT_TRUE(reader.send(frontGet("/api/clients", token)));
    ASSERT_EQ(reader.readSome(1, 10s * kSlowdown).size(), 1u);
    // Grace of 2 s, then 8 KB a second of what the client took (a few KB): cut off soon after.
    const auto started = FrontClock::now();
    std::this_thread::sleep_for(4s);
    std::size_t more = 0;
    // A sanitizer's build sends what the client takes more slowly, the cut coming later.
    while (elapsedSince(started) < 20s * kSlowdown) {
        const std::string got = reader.readSome(1 << 20, 2s);
        if (got.empty()) break;
        more += got.size();
    }
    std::cout << "[ measured ] an unread list ended after " << elapsedSince(started).count() << " ms, " << more
              << " bytes after it\n";
    EXPECT_LT(elapsedSince(started), 19s * kSlowdown);
    EXPECT_LT(more + 1, length) << "the list was cut off, not sent whole";
}

// Ten accounts without keys, each on 16 connections asking for a kept list (sent from its
// shared bytes) and a streamed one (copied into the room), both longer than the sockets hold,
// and reading nothing. The room holds 24 MB here: a few accounts' lists fill it. Meanwhile
// pings and another account's saves go at once: no worker waits for a client.
class ManyAccounts : public ServerTest
{
protected:
    static constexpr int kAccounts = 10;
    static constexpr int kConnections = 16; // per account, half for each list
    static constexpr int kWorkers = 8;

    void adjust(pubserver::ServerConfig &c) override
    {
        c.workerThreads = kWorkers;
        c.heldAnswerBytes = 24 * 1024 * 1024;
        c.slowTransferGrace = 30s;
    }
};

TEST_F(ManyAccounts, LeavingLongAnswersUnreadHoldsNoWorker)
{
    addRecords(server->port(), token, "/api/books", 700, 8 * 1024);
    addRecords(server->port(), token, "/api/clients", 700, 8 * 1024);
    std::vector<std::string> keyless;
    for (int a = 0; a < kAccounts; ++a) {
        const std::string name = "keyless" + std::to_string(a);
        ASSERT_EQ(post("/users",
                       Json{{"id", "u-" + name}, {"username", name}, {"password", "pw"}, {"permissions", "[]"}})
                      .status,
                  201);
        keyless.push_back(login(name, "pw"));
    }
    std::vector<std::unique_ptr<RawConnection>> unread;
    for (int a = 0; a < kAccounts; ++a)
        for (int i = 0; i < kConnections; ++i) {
            unread.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.1", 4096));
            ASSERT_TRUE(unread.back()->connected());
            ASSERT_TRUE(unread.back()->send(frontGet(i % 2 ? "/api/clients" : "/api/books", keyless[a])));
        }
    // Pings and saves of another account while those answers wait.
    std::vector<std::chrono::milliseconds> pings;
    std::chrono::milliseconds slowestSave{0};
    int saves = 0;
    int savesDone = 0;
    const auto started = FrontClock::now();
    for (int round = 0; elapsedSince(started) < 4s; ++round) {
        for (int p = 0; p < 5; ++p) {
            httplib::Client cli("127.0.0.1", server->port());
            cli.set_read_timeout(15s);
            const auto t = FrontClock::now();
            const auto result = cli.Get("/api/ping");
            pings.push_back(elapsedSince(t));
            EXPECT_TRUE(result && result->status == 200);
        }
        httplib::Client cli("127.0.0.1", server->port());
        cli.set_read_timeout(15s);
        cli.set_bearer_token_auth(token.c_str());
        const auto t = FrontClock::now();
        const auto result =
            cli.Post("/api/books", book("s-" + std::to_string(round), std::string(50 * 1024, 's'), 1).dump(),
                     "application/json");
        slowestSave = std::max(slowestSave, elapsedSince(t));
        ++saves;
        if (result && result->status == 201) ++savesDone;
        std::this_thread::sleep_for(50ms);
    }
    std::sort(pings.begin(), pings.end());
    const auto p99 = pings[(pings.size() * 99 + 99) / 100 - 1];
    std::cout << "[ measured ] " << unread.size() << " unread lists of " << kAccounts << " accounts: " << pings.size()
              << " pings, p99 " << p99.count() << " ms, slowest " << pings.back().count() << " ms; " << savesDone
              << " of " << saves << " saves, slowest " << slowestSave.count() << " ms\n";
    // Quiet: a p99 of 10-70 ms; beside other work on two cores up to 150 ms. A held worker
    // stalled pings for 8-12 s.
    EXPECT_LE(p99, 1s * kSlowdown);
    EXPECT_EQ(savesDone, saves);
    EXPECT_LE(slowestSave, 1s * kSlowdown);

    // Every account had answers begun (some of them cut off since, once past its slice of the
    // room); the requests past its share were refused (503) before their answers were built.
    std::map<int, int> begun;
    int refused = 0;
    for (std::size_t i = 0; i < unread.size(); ++i) {
        const std::string first = unread[i]->readSome(12, 5s * kSlowdown);
        const int status = statusOf(first);
        if (status == 200) ++begun[int(i) / kConnections];
        if (status == 503) ++refused;
    }
    std::cout << "[ measured ] " << refused << " refused; answers begun per account:";
    for (const auto &[account, count] : begun)
        std::cout << " " << count;
    std::cout << "\n";
    EXPECT_EQ(begun.size(), std::size_t(kAccounts)) << "every account had some of its lists";
    EXPECT_GT(refused, 0);
}

// A backup's file, sent from the file itself: what a slow client has not taken is read from
// it as the client takes it, by the waiting room, never by a worker waiting for the client.
TEST_F(SlowLinks, ABackupDownloadedSlowlyArrivesWholeFromTheFile)
{
    // Longer than the sockets hold (the server's grows to 4 MB).
    addRecords(server->port(), token, "/api/books", 3 * kRecords, kRecordSize);
    const Reply created = post("/backup/create-db", Json::object());
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string name = created.json()["file"];
    const Reply expected = get("/backup/download-db/" + name);
    ASSERT_EQ(expected.status, 200);
    ASSERT_GT(expected.body.size(), 8u * 1024 * 1024);

    RawConnection reader(server->port(), "127.0.0.1", 16 * 1024);
    ASSERT_TRUE(reader.send(frontGet("/api/backup/download-db/" + name, token)));
    std::string bytes;
    const auto started = FrontClock::now();
    while (elapsedSince(started) < 4s) {
        const std::string more = reader.readSome(3 * 1024, 2s);
        if (more.empty()) break;
        bytes += more;
        std::this_thread::sleep_for(100ms);
    }
    // Meanwhile the workers are free: a ping is answered at once.
    const auto ping = FrontClock::now();
    EXPECT_EQ(get("/ping").status, 200);
    EXPECT_LT(elapsedSince(ping), 1s * kSlowdown);
    std::optional<std::string> body;
    while (!(body = frontWholeBody(bytes)) && elapsedSince(started) < 60s * kSlowdown) {
        const std::string more = reader.readSome(1 << 20, 5s);
        if (more.empty()) break;
        bytes += more;
    }
    ASSERT_TRUE(body) << bytes.size() << " bytes arrived";
    EXPECT_TRUE(*body == expected.body);
}
