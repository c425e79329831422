// Requests that held every worker or grew the server without a token: objects of many keys,
// connections trickling past the worker pool, large login bodies and malformed headers; and
// a disk that fills while the server runs.
#include "server_fixture.h"

#include "http_support.h"

#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

extern char **environ;

using namespace testing_server;
using pubserver::Json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// {"k0":0,"k1":1,...} of `keys` keys.
std::string objectOfKeys(std::size_t keys, const std::string &prefix = "k")
{
    std::string text = "{";
    for (std::size_t i = 0; i < keys; ++i) {
        if (i > 0) text += ',';
        text += '"' + prefix + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}
} // namespace

// An ordered object searched all its keys on every insert: one login of 100,000 keys held a
// worker for half a minute.
class ManyKeysTest : public ServerTest
{};

TEST_F(ManyKeysTest, ObjectsOfManyKeysAreRefusedAndOrdinaryOnesKeepTheirOrder)
{
    const std::map<std::string, std::string> signedIn{{"Content-Type", "application/json"},
                                                      {"Authorization", "Bearer " + token}};
    struct Case
    {
        const char *what;
        const char *path;
        std::string body;
        const std::map<std::string, std::string> *headers;
        int status;
    };
    const std::map<std::string, std::string> anonymous{{"Content-Type", "application/json"}};
    const std::string manyKeys = objectOfKeys(100000);
    const Case cases[] = {
        {"login of 100,000 keys, refused by its size", "/api/auth/login", manyKeys, &anonymous, 413},
        {"invoice of 100,000 keys", "/api/sales-invoices", R"({"invoice":)" + manyKeys + R"(,"items":[]})", &signedIn,
         400},
        {"line of 1,001 keys", "/api/sales-invoices",
         R"({"invoice":{"id":"i-1"},"items":[)" + objectOfKeys(1001) + "]}", &signedIn, 400},
        // The bound is per object: a thousand objects of a thousand keys each pass it.
        {"book of 1,001 keys", "/api/books", objectOfKeys(1000).insert(1, R"("id":"b-x",)"), &signedIn, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto started = Clock::now();
        const Reply reply = send("POST", c.path, c.body, *c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body.substr(0, 200);
        EXPECT_LT(elapsedSince(started), 5s);
        EXPECT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
    }
    // Up to the bound a record is kept as sent, its keys in their order.
    Json record = book("b-1", "كتاب", 1);
    for (int i = 0; record.size() < pubserver::kMaxJsonKeys; ++i)
        record["z" + std::to_string(999 - i)] = i;
    ASSERT_EQ(post("/books", record).status, 201);
    const Json books = get("/books").json();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].dump(), record.dump());
}

// The same value as the library's own parser gives, in time that grows with the text alone.
TEST(JsonParsing, ParsesAsTheLibraryDoesInLinearTime)
{
    for (const char *text : {R"({"b":1,"a":[1,2,{"c":null,"d":true}],"b":3,"e":"\u0645"})", "[]", "12", R"("x")",
                             R"({"a":{"a":{"a":{}}},"a":2})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(pubserver::parseJson(text).dump(), Json::parse(text).dump());
    }
    for (const char *bad : {"{", R"({"a":1,})", "[1 2]", "\"\xff\"", "", "{} x"})
        EXPECT_TRUE(pubserver::parseJson(bad).is_discarded()) << bad;

    // One object of 100,000 keys takes about as long as a hundred of 1,000 keys, the same
    // length of text; the library's ordered object would take a hundred times longer.
    std::string hundred = "[";
    for (int i = 0; i < 100; ++i)
        hundred += (i ? "," : "") + objectOfKeys(1000, "k" + std::to_string(i) + "_");
    hundred += "]";
    const std::string one = objectOfKeys(100000);
    auto timeOf = [](const std::string &text) {
        auto best = std::chrono::milliseconds::max();
        for (int i = 0; i < 3; ++i) {
            const auto started = Clock::now();
            EXPECT_TRUE(pubserver::parseStoredJson(text).is_structured());
            best = std::min(best, elapsedSince(started));
        }
        return best;
    };
    const auto manySmall = timeOf(hundred);
    const auto oneLarge = timeOf(one);
    EXPECT_LT(oneLarge, manySmall * 4 + 50ms) << oneLarge.count() << " ms against " << manySmall.count() << " ms";
    EXPECT_EQ(pubserver::parseStoredJson(hundred), Json::parse(hundred));
}

// Each connection trickling its request holds nothing but a socket: the workers answer the
// rest at once, far more connections than workers.
class TricklingClientsTest : public ServerTest
{
protected:
    static constexpr auto kHeaderTime = 6s;
    void adjust(pubserver::ServerConfig &c) override
    {
        c.workerThreads = 8;
        c.requestHeaderTimeout = kHeaderTime;
        c.requestBodyTimeout = kHeaderTime;
    }
};

TEST_F(TricklingClientsTest, PingsAreAnsweredWithinASecondWhileManyConnectionsTrickle)
{
    struct Case
    {
        const char *what;
        int connections;
        std::string opening; // sent at once
        std::string trickle; // then every two seconds
    };
    const Case cases[] = {
        {"64 headers", 64, "GET /api/books HTTP/1.1\r\n", "X-Slow: 1\r\n"},
        {"256 headers", 256, "GET /api/books HTTP/1.1\r\n", "X-Slow: 1\r\n"},
        {"256 login bodies", 256,
         "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{",
         " "},
        {"64 idle after a request", 64, "GET /api/ping HTTP/1.1\r\nHost: x\r\n\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < c.connections; ++i) {
            slow.push_back(std::make_unique<RawConnection>(server->port()));
            ASSERT_TRUE(slow.back()->connected());
            ASSERT_TRUE(slow.back()->send(c.opening));
        }
        const auto started = Clock::now();
        auto lastTrickle = started;
        std::chrono::milliseconds slowest{0};
        int pings = 0;
        // Well inside the header time, so that none of them has been let go meanwhile.
        while (elapsedSince(started) < kHeaderTime / 2) {
            if (!c.trickle.empty() && Clock::now() - lastTrickle >= 2s) {
                lastTrickle = Clock::now();
                for (auto &connection : slow)
                    connection->send(c.trickle);
            }
            const auto asked = Clock::now();
            ASSERT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
            slowest = std::max(slowest, elapsedSince(asked));
            ++pings;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_GT(pings, 5);
        EXPECT_LT(slowest, 1s) << "the slowest of " << pings << " pings";
        std::cout << "[ measured ] " << c.what << ": slowest of " << pings << " pings " << slowest.count() << " ms\n";
        int open = 0;
        for (auto &connection : slow)
            open += connection->closedWithin(1ms) ? 0 : 1;
        EXPECT_EQ(open, c.connections) << "none was dropped to make room";
    }
}

// Logins from many addresses, each waiting for one of the few password hashes, held every
// worker: at most half of them now hold a login, the rest answer the API.
class LoginFloodTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        c.workerThreads = 8;
        c.concurrentPasswordHashes = 1;
        c.passwordIterations = 200000;
    }
};

TEST_F(LoginFloodTest, PingsAreAnsweredWhileLoginsWaitForTheirHash)
{
    // Yardsticks of this run, on the machine as loaded now (the sanitizer build included):
    // the slowest of a few pings and one refused login, its password hashed, alone.
    std::chrono::milliseconds quiet{0};
    for (int i = 0; i < 10; ++i, std::this_thread::sleep_for(50ms)) {
        const auto asked = Clock::now();
        ASSERT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
        quiet = std::max(quiet, elapsedSince(asked));
    }
    const std::string nobody = Json{{"username", "nobody"}, {"password", "x"}}.dump();
    const auto hashed = Clock::now();
    ASSERT_EQ(send("POST", "/api/auth/login", nobody, {{"Content-Type", "application/json"}}).status, 401);
    const auto hash = elapsedSince(hashed);
    // Long enough for several logins to be hashed one after another.
    const auto floodTime = std::max<std::chrono::milliseconds>(3s, 6 * hash);
    const auto answerWait = config.passwordHashWait + 4 * hash + 10s;

    std::atomic<bool> stop{false};
    std::atomic<int> refused{0}, other{0};
    std::mutex busyMutex;
    std::vector<std::chrono::milliseconds> busy; // how long each "busy" answer took
    std::string otherSeen; // the first answers neither "busy" nor refused
    std::vector<std::thread> flood;
    for (int i = 0; i < 40; ++i)
        flood.emplace_back([&, i] {
            const std::string source = "127.0.1." + std::to_string(i + 2);
            const std::string body = Json{{"username", "nobody-" + std::to_string(i)}, {"password", "x"}}.dump();
            const std::string request = "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                        "Connection: close\r\nContent-Length: "
                                        + std::to_string(body.size()) + "\r\n\r\n" + body;
            while (!stop) {
                const auto sent = Clock::now();
                RawConnection connection(server->port(), source.c_str());
                const int connectError = connection.connected() ? 0 : errno;
                connection.send(request);
                const int status = statusOf(connection.readAll(answerWait));
                if (status == 503) {
                    const std::lock_guard lock(busyMutex);
                    busy.push_back(elapsedSince(sent));
                } else if (status == 401 || status == 429) {
                    // Refused, or locked out once its name failed often enough: on a quick
                    // machine a name's hashes come round more than the brake allows.
                    ++refused;
                } else if (other++ < 5) {
                    const std::lock_guard lock(busyMutex);
                    otherSeen += connectError ? " connect: " + std::string(std::strerror(connectError)) + ";"
                                              : " status " + std::to_string(status) + ";";
                }
            }
        });
    std::this_thread::sleep_for(300ms);
    std::chrono::milliseconds slowest{0};
    for (auto started = Clock::now(); elapsedSince(started) < floodTime; std::this_thread::sleep_for(100ms)) {
        const auto asked = Clock::now();
        EXPECT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
        slowest = std::max(slowest, elapsedSince(asked));
    }
    stop = true;
    for (std::thread &t : flood)
        t.join();
    EXPECT_FALSE(busy.empty()) << "the rest were told the server is busy";
    std::sort(busy.begin(), busy.end());
    const auto busyMedian = busy.empty() ? config.passwordHashWait : busy[busy.size() / 2];
    const auto busySlow = busy.empty() ? 0ms : busy[busy.size() * 9 / 10];
    // A login that finds every hash taken is told so at once, not after waiting for one:
    // waiting logins held every worker, and nothing else was answered.
    EXPECT_LT(busyMedian, config.passwordHashWait / 2);
    // A ping waits for a worker as those answers do, never for a hash. (A few of them did
    // wait for a hash and timed out: the slowest tenth is left out.)
    const auto limit = std::max({std::chrono::milliseconds(1s), 10 * quiet, 2 * busySlow});
    EXPECT_LT(slowest, limit);
    EXPECT_GT(refused, 0) << "some logins were hashed and refused";
    EXPECT_EQ(other, 0) << "the first of them:" << otherSeen;
    std::cout << "[ measured ] quiet ping " << quiet.count() << " ms, one hash " << hash.count() << " ms; slowest ping "
              << slowest.count() << " ms of " << limit.count() << " allowed; logins refused " << refused << ", busy "
              << busy.size() << " (median " << busyMedian.count() << " ms, 90th percentile " << busySlow.count()
              << " ms)\n";
}

// A login is a name and a password: its body is refused from its header when larger than a
// few KB, and a record route takes one record.
class BodyLimitsTest : public ServerTest
{};

TEST_F(BodyLimitsTest, EachRouteTakesWhatItCarries)
{
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    struct Case
    {
        const char *what;
        std::string head;
        int status;
    };
    const Case cases[] = {
        {"login of 8 MB", "POST /api/auth/login HTTP/1.1\r\nContent-Length: 8388608\r\n", 413},
        {"login of 5 KB", "POST /api/auth/login HTTP/1.1\r\nContent-Length: 5000\r\n", 413},
        {"book of 2 MB", "POST /api/books HTTP/1.1\r\n" + bearer + "Content-Length: 2097152\r\n", 413},
        {"client of 2 MB", "PUT /api/clients/c-1 HTTP/1.1\r\n" + bearer + "Content-Length: 2097152\r\n", 413},
        {"user of 100 KB", "POST /api/users HTTP/1.1\r\n" + bearer + "Content-Length: 102400\r\n", 413},
        {"delete with a body", "DELETE /api/books/b-1 HTTP/1.1\r\n" + bearer + "Content-Length: 102400\r\n", 413},
        {"no such route", "POST /api/nothing HTTP/1.1\r\n" + bearer + "Content-Length: 102400\r\n", 413},
    };
    // Thirty-two at once, each announcing its body and sending none of it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<RawConnection>> connections;
        for (int i = 0; i < 32; ++i) {
            connections.push_back(std::make_unique<RawConnection>(server->port()));
            ASSERT_TRUE(connections.back()->send(c.head + "Host: 127.0.0.1\r\nContent-Type: application/json\r\n\r\n"));
        }
        for (auto &connection : connections)
            EXPECT_EQ(statusOf(connection->readAll(2s)), c.status);
        EXPECT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
    }
    // Within their limits the same routes take their bodies.
    const std::string padded =
        Json{{"username", "admin"}, {"password", kAdminPassword}, {"pad", std::string(3000, ' ')}}.dump();
    EXPECT_EQ(send("POST", "/api/auth/login", padded, {{"Content-Type", "application/json"}}).status, 200);
    EXPECT_EQ(post("/books", book("b-1", std::string(900 * 1024, 'x'), 1)).status, 201);
    Json items = Json::array();
    ASSERT_EQ(post("/books", book("b-2", "كتاب", 5000)).status, 201);
    for (int i = 0; i < 4000; ++i)
        items.push_back(saleLine("l-" + std::to_string(i), "b-2", 1));
    const Reply invoice =
        post("/sales-invoices",
             Json{{"invoice", {{"id", "i-1"}, {"date", "2024-05-01"}, {"clientId", nullptr}}}, {"items", items}});
    EXPECT_EQ(invoice.status, 201) << "an invoice of 4,000 lines is " << items.dump().size()
                                   << " bytes: " << invoice.body;
}

// Requests no HTTP client sends, each answered at once with the server going on.
class MalformedRequestsTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override { c.requestHeaderTimeout = 10s; }
};

TEST_F(MalformedRequestsTest, AreAnsweredAtOnce)
{
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    std::string manyHeaders;
    for (int i = 0; manyHeaders.size() < 70 * 1024; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": 1\r\n";
    struct Case
    {
        const char *what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"request line of 70 KiB", "GET /api/ping?" + std::string(70 * 1024, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"request line of 70 KiB, unfinished", "GET /api/ping?" + std::string(70 * 1024, 'a'), 414},
        {"one header of 70 KiB", "GET /api/ping HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 431},
        {"headers of 70 KiB", "GET /api/ping HTTP/1.1\r\n" + manyHeaders + "\r\n", 431},
        {"a blank before the colon", "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\n\r\n",
         400},
        {"a blank before the colon of a length",
         "POST /api/books HTTP/1.1\r\n" + bearer + "Content-Length : 5\r\n\r\n{}", 400},
        {"a folded header", "GET /api/ping HTTP/1.1\r\nHost: x\r\n continued\r\n\r\n", 400},
        {"a line without a colon", "GET /api/ping HTTP/1.1\r\nHost x\r\n\r\n", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(server->port());
        const auto started = Clock::now();
        connection.send(c.request);
        const std::string answer = connection.readAll(2s);
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 200);
        EXPECT_LT(elapsedSince(started), 1500ms);
        EXPECT_TRUE(connection.closedWithin(3s));
        EXPECT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
    }

    // An id that is not UTF-8 could be neither stored nor written back as JSON.
    ASSERT_EQ(post("/books", book("b-1", "كتاب", 1)).status, 201);
    for (const char *path : {"/api/books/b%9B1", "/api/clients/%FF", "/api/employees/e%C0%AF"}) {
        SCOPED_TRACE(path);
        const Reply reply = send("PUT", path, Json{{"name", "x"}}.dump(),
                                 {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}});
        EXPECT_EQ(reply.status, 400) << reply.body;
    }
    EXPECT_EQ(get("/books").json().size(), 1u);
    // In what is logged, bytes that are not UTF-8 and the C1 controls are escaped like the
    // other control bytes (a terminal may take 0x9b for the start of a control sequence).
    EXPECT_EQ(pubserver::printable("a\x9b"
                                   "b\xc2\x9b"
                                   "c\xd9\x85\xe2\x82"),
              "a\\x9bb\\xc2\\x9bc\xd9\x85\\xe2\\x82");
}

// A disk that fills while the server runs: a real file system of a few megabytes, mounted for
// the server's process alone (a mount namespace of its own), filled by another file.
class DiskFullTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        outer_ = makeTempDir();
        std::filesystem::create_directories(outer_ / "disk");
        port_ = freePort();
        // The shell mounts, starts the server, and fills or empties the disk, or stops the server
        // (by the signal asked for) and starts it again, when asked through files beside the
        // mount point. The server started again writes its log to "again.log" there.
        const std::string script =
            "set -u; o=\"$0\"; b=\"$1\"; p=\"$2\";"
            "mount -t tmpfs -o size=24m tmpfs \"$o/disk\" || exit 3; mkdir \"$o/disk/data\";"
            "\"$b\" --port \"$p\" --data-dir \"$o/disk/data\" --disk-reserve-mb 4 & pid=$!;"
            "trap 'kill -TERM $pid; wait $pid; exit 0' TERM;"
            "while kill -0 $pid 2>/dev/null; do"
            "  if [ -e \"$o/again\" ]; then s=$(cat \"$o/again\"); rm \"$o/again\"; kill -$s $pid; wait $pid;"
            "    \"$b\" --port \"$p\" --data-dir \"$o/disk/data\" --disk-reserve-mb 4 2>>\"$o/again.log\" & pid=$!;"
            "    touch \"$o/started\"; fi;"
            "  if [ -e \"$o/fill\" ]; then rm \"$o/fill\"; dd if=/dev/zero of=\"$o/disk/filler\" bs=64k 2>/dev/null;"
            "    touch \"$o/filled\"; fi;"
            "  if [ -e \"$o/empty\" ]; then rm -f \"$o/empty\" \"$o/disk/filler\" \"$o/disk/filler2\";"
            "    touch \"$o/emptied\"; fi;"
            "  if [ -e \"$o/leave\" ]; then k=$(cat \"$o/leave\"); rm \"$o/leave\";"
            "    set -- $(stat -f -c '%a %S' \"$o/disk\"); fallocate -l $(($1 * $2 - k)) \"$o/disk/filler2\";"
            "    touch \"$o/left\"; fi;"
            "  if [ -e \"$o/measure\" ]; then rm \"$o/measure\"; stat -f -c '%a %S' \"$o/disk\" > \"$o/room\";"
            "    touch \"$o/measured\"; fi;"
            "  sleep 0.05; done";
        const std::string portText = std::to_string(port_);
        const std::string outer = outer_.string();
        const char *argv[] =
            {"unshare",        "-rm",  "sh", "-c", script.c_str(), outer.c_str(), PUBLISHING_SERVER_BINARY,
             portText.c_str(), nullptr};
        std::vector<std::string> environment{"PUBLISHING_ADMIN_PASSWORD=disk-test-password"};
        for (char **e = environ; *e; ++e)
            if (std::string_view(*e).rfind("PUBLISHING_ADMIN_PASSWORD=", 0) != 0) environment.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawnp(&pid_, "unshare", nullptr, nullptr, const_cast<char **>(argv), envp.data()) != 0) pid_ = 0;
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(outer_, ignored);
    }

    static int freePort()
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

    // Asks the shell, and waits for it to say done.
    bool ask(const char *request, const char *done, const std::string &content = "\n")
    {
        std::ofstream(outer_ / "request.tmp") << content;
        std::filesystem::rename(outer_ / "request.tmp", outer_ / request);
        for (auto started = Clock::now(); elapsedSince(started) < 30s * kSlowdown; std::this_thread::sleep_for(20ms))
            if (std::filesystem::exists(outer_ / done)) {
                std::filesystem::remove(outer_ / done);
                return true;
            }
        return false;
    }

    // The bytes free on the disk.
    std::uint64_t room()
    {
        if (!ask("measure", "measured")) return 0;
        std::ifstream in(outer_ / "room");
        std::uint64_t blocks = 0, blockSize = 0;
        in >> blocks >> blockSize;
        return blocks * blockSize;
    }

    // What the server started again has written.
    std::string log()
    {
        std::ifstream in(outer_ / "again.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Waits for the server and signs in; skips where no mount namespace can be made.
    void signIn()
    {
        ASSERT_GT(pid_, 0) << "unshare could not be started";
        bool up = false;
        // The first start hashes two passwords.
        for (auto started = Clock::now(); !up && elapsedSince(started) < 60s * kSlowdown;
             std::this_thread::sleep_for(50ms)) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                GTEST_SKIP() << "no mount namespace of our own here (unshare -rm and tmpfs are needed)";
            }
            up = request("GET", "/api/ping").status == 200;
        }
        ASSERT_TRUE(up);
        const Reply login =
            request("POST", "/api/auth/login", Json{{"username", "admin"}, {"password", "disk-test-password"}});
        ASSERT_EQ(login.status, 200) << login.body;
        token_ = login.json()["token"].get<std::string>();
    }

    Reply request(const std::string &method, const std::string &path, const std::optional<Json> &body = std::nullopt)
    {
        httplib::Client cli("127.0.0.1", port_);
        cli.set_read_timeout(std::chrono::seconds(120));
        httplib::Headers h{{"Authorization", "Bearer " + token_}};
        const std::string text = body ? body->dump() : std::string();
        httplib::Result r = method == "GET"      ? cli.Get(path, h)
                            : method == "DELETE" ? cli.Delete(path, h)
                            : method == "PUT"    ? cli.Put(path, h, text, "application/json")
                                                 : cli.Post(path, h, text, "application/json");
        if (!r) return {};
        return Reply{r->status, r->body, r->get_header_value("Content-Type"), r->get_header_value("ETag")};
    }

    // Saves books of 200 KB until the disk takes no more: how many were acknowledged, and the
    // refusal that ended them (507 expected).
    int fillWithBooks(Reply &refusal)
    {
        int saved = 0;
        for (; saved < 1000; ++saved) {
            refusal =
                request("POST", "/api/books", book("b-" + std::to_string(saved), std::string(200 * 1024, 'x'), 1));
            if (refusal.status != 201) break;
        }
        return saved;
    }

    std::filesystem::path outer_;
    int port_ = 0;
    pid_t pid_ = 0;
    std::string token_;
};

TEST_F(DiskFullTest, SavesAnswerDiskFullWhileDeletesAndABackupStillRun)
{
    signIn();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(request("POST", "/api/books", book("b-" + std::to_string(i), "كتاب", i)).status, 201);
    const Reply earlier = request("POST", "/api/backup/create-db");
    ASSERT_EQ(earlier.status, 200) << earlier.body;

    ASSERT_TRUE(ask("fill", "filled"));
    // A save may still fit in what SQLite has allocated; the disk soon answers full.
    int saved = 0;
    Reply full;
    for (int i = 0; i < 200; ++i) {
        full = request("POST", "/api/books", book("n-" + std::to_string(i), std::string(200 * 1024, 'x'), 1));
        if (full.status != 201) break;
        ++saved;
    }
    ASSERT_EQ(full.status, 507) << full.body;
    EXPECT_EQ(full.json()["error"], std::string(pubserver::texts::diskFull));
    EXPECT_EQ(request("PUT", "/api/books/b-1", book("b-1", "كتاب معدل", 1)).status, 507);
    const Reply list = request("GET", "/api/books");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.json().size(), std::size_t(3 + saved)) << "every save acknowledged is kept";

    // Room is made from the application: a delete, and a backup to a file first.
    EXPECT_EQ(request("DELETE", "/api/books/b-3").status, 200);
    const Reply backup = request("POST", "/api/backup/create-db");
    EXPECT_EQ(backup.status, 200) << backup.body;
    // What the reserve gave back is kept for those: with less than it held left on the disk
    // (the log, cut back on a full disk, gave some room back too), a save that would fit is
    // refused.
    ASSERT_TRUE(ask("leave", "left", std::to_string(600 * 1024)));
    EXPECT_EQ(request("POST", "/api/books", book("n-late", "كتاب", 1)).status, 507);
    const Json backups = request("GET", "/api/backup/list").json()["databases"];
    ASSERT_EQ(backups.size(), 2u) << backups.dump();
    for (const Json &b : backups)
        EXPECT_EQ(request("DELETE", "/api/backup/db/" + b["name"].get<std::string>()).status, 200);

    // Once the disk has room again, saves go on.
    ASSERT_TRUE(ask("empty", "emptied"));
    EXPECT_EQ(request("POST", "/api/books", book("n-after", "كتاب", 1)).status, 201);
    EXPECT_EQ(request("GET", "/api/books").json().size(), std::size_t(3 + saved));
}

// A server stopped on a disk its records filled, by kill -9 or by a clean stop, starts again: the
// reserve is given back for the start, and said so; what was acknowledged is there, and a
// delete makes room for the saves that follow.
TEST_F(DiskFullTest, AServerStoppedOnAFullDiskStartsAgain)
{
    signIn();
    if (IsSkipped() || HasFatalFailure()) return;
    Reply full;
    const int saved = fillWithBooks(full);
    ASSERT_EQ(full.status, 507) << full.body;

    for (const char *signal : {"KILL", "TERM"}) {
        SCOPED_TRACE(signal);
        ASSERT_TRUE(ask("again", "started", std::string(signal) + "\n"));
        Reply ping;
        for (auto started = Clock::now(); ping.status != 200 && elapsedSince(started) < 60s * kSlowdown;
             std::this_thread::sleep_for(100ms)) {
            // The shell ends when its server does.
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                break;
            }
            ping = request("GET", "/api/ping");
        }
        ASSERT_EQ(ping.status, 200) << "the server did not start again: " << log();
        const Reply list = request("GET", "/api/books");
        ASSERT_EQ(list.status, 200);
        EXPECT_EQ(list.json().size(), std::size_t(saved)) << "every save acknowledged is kept";
    }
    EXPECT_NE(log().find("reserved space is given back to it so that the server can start"), std::string::npos)
        << log();

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(request("DELETE", "/api/books/b-" + std::to_string(i)).status, 200);
    Reply again;
    for (auto started = Clock::now(); elapsedSince(started) < 60s * kSlowdown; std::this_thread::sleep_for(100ms)) {
        again = request("POST", "/api/books", book("n-1", "كتاب", 1));
        if (again.status == 201) break;
    }
    EXPECT_EQ(again.status, 201) << again.body;
}

// A disk filled by the records themselves is freed from the program: every delete goes
// through, the room they free goes back to the disk while the server runs, and saves and a
// backup go on without a restart.
TEST_F(DiskFullTest, ADiskFilledByRecordsIsFreedByDeletingThem)
{
    signIn();
    if (IsSkipped() || HasFatalFailure()) return;
    Reply full;
    const int saved = fillWithBooks(full);
    ASSERT_EQ(full.status, 507) << full.body;
    ASSERT_GT(saved, 60);

    const int deleting = saved * 2 / 3;
    int deleted = 0;
    for (int i = 0; i < deleting; ++i)
        if (request("DELETE", "/api/books/b-" + std::to_string(i)).status == 200) ++deleted;
    EXPECT_EQ(deleted, deleting) << "every delete goes through on a full disk";

    // Once the deleted records' room is back on the disk.
    Reply again;
    for (auto started = Clock::now(); elapsedSince(started) < 60s * kSlowdown; std::this_thread::sleep_for(100ms)) {
        again = request("POST", "/api/books", book("n-1", "كتاب", 1));
        if (again.status == 201) break;
    }
    EXPECT_EQ(again.status, 201) << again.body;
    // Most of what the deletes freed is back on the disk.
    const std::uint64_t freed = std::uint64_t(deleting) * 100 * 1024;
    std::uint64_t free = room();
    for (auto started = Clock::now(); free < freed && elapsedSince(started) < 30s * kSlowdown;
         std::this_thread::sleep_for(100ms))
        free = room();
    EXPECT_GE(free, freed);
    const Reply backup = request("POST", "/api/backup/create-db");
    EXPECT_EQ(backup.status, 200) << backup.body;
    EXPECT_EQ(request("GET", "/api/books").json().size(), std::size_t(saved - deleted + (again.status == 201)))
        << "every save acknowledged is kept";
}
