// Requests meant to exhaust the server: bodies it would have to buffer or unpack, values
// nested past its stack, and connections that trickle their header or sit idle.
#include "server_fixture.h"

#include "gzip_stream.h"
#include "tar_format.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

using namespace testing_server;
using pubserver::Json;
using namespace std::chrono_literals;

class HostileRequestsTest : public ServerTest
{
protected:
    // Long enough for a loaded machine to answer within them (see the slow connections).
    static constexpr auto kHeaderTime = 3s;
    static constexpr auto kKeepAliveTime = 1500ms;

    void adjust(pubserver::ServerConfig &c) override
    {
        c.maxJsonBody = 16 * 1024;
        c.maxUploadBody = 64 * 1024;
        c.requestHeaderTimeout = kHeaderTime;
        c.keepAliveTimeout = kKeepAliveTime;
        c.keepAliveMaxRequests = 3;
    }

    bool pingAnswers()
    {
        const auto started = std::chrono::steady_clock::now();
        const int status = send("GET", "/api/ping", std::nullopt, {}).status;
        return status == 200 && std::chrono::steady_clock::now() - started < 300ms;
    }
};

// Each request announces a body that is never sent: the answer comes from the header
// alone, and the connection is closed so that what follows is not read as a request.
TEST_F(HostileRequestsTest, BodiesAreJudgedFromTheHeaderBeforeTheyAreRead)
{
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    struct Case
    {
        const char *what;
        std::string head;
        int status;
    };
    const Case cases[] = {
        {"gzip body, no token needed to send it",
         "POST /api/auth/login HTTP/1.1\r\nContent-Encoding: gzip\r\n"
         "Content-Type: application/json\r\nContent-Length: 1048576\r\n",
         415},
        {"gzip body on a signed-in route",
         "POST /api/books HTTP/1.1\r\nContent-Encoding: gzip\r\n" + bearer + "Content-Length: 1000\r\n", 415},
        {"chunked body", "POST /api/books HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + bearer, 411},
        {"chunked login", "POST /api/auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n", 411},
        {"JSON body above its limit", "POST /api/books HTTP/1.1\r\n" + bearer + "Content-Length: 1073741824\r\n", 413},
        {"JSON body above the JSON limit, within the upload one",
         "POST /api/books HTTP/1.1\r\n" + bearer + "Content-Length: 32768\r\n", 413},
        {"upload above its limit",
         "POST /api/backup/restore-db-file HTTP/1.1\r\n" + bearer + "Content-Length: 1073741824\r\n", 413},
        {"login above the JSON limit", "POST /api/auth/login HTTP/1.1\r\nContent-Length: 1073741824\r\n", 413},
        {"no token", "POST /api/books HTTP/1.1\r\nContent-Length: 1000\r\n", 401},
        {"junk token", "POST /api/sales-invoices HTTP/1.1\r\nAuthorization: Bearer x.y.z\r\nContent-Length: 1000\r\n",
         401},
        {"two lengths", "POST /api/books HTTP/1.1\r\n" + bearer + "Content-Length: 10\r\nContent-Length: 20\r\n", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(c.head + "Host: 127.0.0.1\r\n\r\n"));
        const std::string answer = connection.readAll(2s);
        EXPECT_EQ(statusOf(answer), c.status) << answer;
        EXPECT_NE(answer.find("Content-Type: text/plain; charset=utf-8"), std::string::npos);
        EXPECT_TRUE(pingAnswers());
    }
    // Within the limits the same routes take their bodies.
    EXPECT_EQ(post("/books", book("b-1", std::string(8 * 1024, 'x'), 1)).status, 201);
    const Reply upload = send("POST", "/api/backup/restore-db-file", std::string(32 * 1024, 'x'),
                              {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
    EXPECT_EQ(upload.status, 400) << "read and judged as a dump: " << upload.body;
}

// One request nested tens of thousands deep crashed the server when the record was written
// back out; an editor with only the key for invoices could send it. (The usual body limit,
// so that only the nesting can refuse it.)
class NestingTest : public ServerTest
{};

TEST_F(NestingTest, DeeplyNestedBodiesAreRefusedAtParseTime)
{
    ASSERT_EQ(post("/users", Json{{"id", "u-ed"},
                                  {"username", "clerk"},
                                  {"password", "pw"},
                                  {"permissions", R"(["edit_invoices","add_book"])"}})
                  .status,
              201);
    token = login("clerk", "pw");
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string head = R"({"invoice":{"id":"i-1","invoiceNumber":1,"date":"2024-05-01","note":)";
    const std::map<std::string, std::string> headers{{"Content-Type", "application/json"},
                                                     {"Authorization", "Bearer " + token}};
    auto pingAnswers = [this] { return send("GET", "/api/ping", std::nullopt, {}).status == 200; };
    struct Case
    {
        int depth; // of the whole body
        int status;
    };
    // The body's own object and the header's are two levels.
    for (const Case c : {Case{65000, 400}, Case{65, 400}, Case{64, 201}}) {
        SCOPED_TRACE(c.depth);
        const std::string body =
            head + nested(c.depth - 2) + R"(},"items":[{"id":"l-1","quantity":0,"price":0,"total":0}]})";
        const Reply reply = send("POST", "/api/sales-invoices", body, headers);
        EXPECT_EQ(reply.status, c.status) << reply.body.substr(0, 200);
        EXPECT_TRUE(pingAnswers());
    }
    EXPECT_EQ(get("/sales-invoices").status, 200) << "the stored invoice is written back out";
    const std::string deepBook = R"({"id":"b-deep","bookName":"x","extra":)" + nested(200) + "}";
    EXPECT_EQ(send("POST", "/api/books", deepBook, headers).status, 400);
}

namespace {
// One whole answer on a kept-alive connection, however late it starts (within `limit`).
std::string readAnswer(RawConnection &connection, std::chrono::milliseconds limit)
{
    std::string answer;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        const auto end = answer.find("\r\n\r\n");
        if (end != std::string::npos) {
            const auto at = answer.find("Content-Length: ");
            const std::size_t length = at < end ? std::stoul(answer.substr(at + 16)) : 0;
            if (answer.size() >= end + 4 + length) break;
        }
        answer += connection.readAll(20ms);
    }
    return answer;
}
} // namespace

// Eight slow connections used to stop the whole API. Here sixteen trickle their header a
// byte at a time while the API keeps answering, and each is dropped at the header deadline.
// A ping held up behind them would be answered only once they were dropped, so each ping must
// come back while all of them are still open. (A fixed bound on the ping's time, just under
// the deadline, failed on a loaded machine, where a ping waiting for nothing but the
// processor took longer.)
TEST_F(HostileRequestsTest, SlowAndIdleConnectionsNeitherBlockNorLinger)
{
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(slow.back()->send("GET /api/books HTTP/1.1\r\n"));
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<bool> open(slow.size(), true);
    // A byte per connection every 50 ms: each single read is quick, the header never ends.
    auto trickle = [&] {
        for (std::size_t i = 0; i < slow.size(); ++i)
            if (open[i]) open[i] = slow[i]->send("X");
    };
    // Pings start in the first third of the header time: each has two thirds of it to come
    // back before any slow connection may be dropped.
    int pings = 0;
    while (std::chrono::steady_clock::now() - started < kHeaderTime / 3) {
        trickle();
        ASSERT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
        ++pings;
        for (std::size_t i = 0; i < slow.size(); ++i)
            EXPECT_FALSE(slow[i]->closedWithin(1ms))
                << "ping " << pings << " came back only after connection " << i << " was dropped";
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(pings, 0);
    // Trickling on past the deadline, the API answering throughout.
    while (std::chrono::steady_clock::now() - started < kHeaderTime + 1s) {
        trickle();
        EXPECT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
        std::this_thread::sleep_for(50ms);
    }
    for (std::size_t i = 0; i < slow.size(); ++i)
        EXPECT_TRUE(!open[i] || slow[i]->closedWithin(1s)) << "connection " << i << " outlived its deadline";

    // An idle keep-alive connection is let go after its time, one that is used goes on.
    RawConnection idle(server->port());
    const std::string ping = "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_TRUE(idle.send(ping));
    EXPECT_EQ(statusOf(readAnswer(idle, 10s)), 200);
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(idle.send(ping));
    EXPECT_EQ(statusOf(readAnswer(idle, 10s)), 200) << "within the keep-alive time the connection serves again";
    EXPECT_TRUE(idle.closedWithin(kKeepAliveTime + 2s));

    // A busy connection is let go after its number of requests, the last answer saying so,
    // well before an idle one would be.
    RawConnection busy(server->port());
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(busy.send(ping));
        const std::string answer = readAnswer(busy, 10s);
        EXPECT_EQ(statusOf(answer), 200);
        EXPECT_EQ(answer.find("Connection: close") != std::string::npos, i == 3) << answer;
    }
    EXPECT_TRUE(busy.closedWithin(kKeepAliveTime / 2));
}

namespace {
// What the server writes to its output (stderr) while this lives.
class CapturedLog
{
public:
    explicit CapturedLog(const std::filesystem::path &file) : file_(file)
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        std::FILE *out = std::fopen(file.c_str(), "w");
        ::dup2(::fileno(out), STDERR_FILENO);
        std::fclose(out);
    }
    ~CapturedLog() { restore(); }
    std::string text()
    {
        restore();
        std::ifstream in(file_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    void restore()
    {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::filesystem::path file_;
    int saved_ = -1;
};
} // namespace

// Paths arrive URL-decoded and archive member names as packed: written raw, a line break
// would forge a log line and an escape sequence would drive the terminal reading the log.
TEST_F(HostileRequestsTest, ControlCharactersReachTheLogEscaped)
{
    // A failing table makes the route fail inside and log its path.
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((dataDir / "main.sqlite3").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE categories", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    const std::string member = "evil\n\rpublishing-server: forged\x1b[2J";
    const std::string archive = pubserver::archive::gzip(pubserver::archive::writeTar({{member, "x", '0', {}}}));

    CapturedLog log(dataDir / "server-output.log");
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.send("DELETE /api/books/categories/a%0Ab%0Dc%1B%5Bd%7F%C2%9B HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Authorization: Bearer "
                                + token + "\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(statusOf(connection.readAll(2s)), 500);
    const Reply refused = send("POST", "/api/backup/full-restore-upload", archive,
                               {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(pingAnswers());
    const std::string text = log.text();

    EXPECT_NE(text.find("DELETE /api/books/categories/a\\x0ab\\x0dc\\x1b[d\\x7f\\xc2\\x9b failed"), std::string::npos)
        << text;
    EXPECT_NE(text.find("unexpected member evil\\x0a\\x0dpublishing-server: forged\\x1b[2J"), std::string::npos)
        << text;
    EXPECT_EQ(text.find_first_of("\r\x1b\x7f\x9b"), std::string::npos) << text;
    std::size_t lines = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << "one line per problem, none forged: " << text;
}
