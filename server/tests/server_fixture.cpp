/*
 * Runs the server under test on a temporary data directory, sends it HTTP requests over loopback
 * and builds the JSON bodies that the tests post. SetUp fills the config, starts the server and
 * logs in as admin; the token it keeps goes into the headers of each later get, post, put and del,
 * which all pass through one send. A test may stop the server, work on its files and start it
 * again on the same directory, but the shown tests then log in anew. RawConnection goes below
 * HTTP, for tests that need to control the bytes, the source address or the reading pace
 * themselves.
 */
#include "server_fixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace testing_server {

Json Reply::json() const
{
    // Parsed with exceptions off: a bad body becomes a discarded value, which is recorded as a
    // failure and still returned, so the test goes on.
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded()) ADD_FAILURE() << "answer is not JSON: " << body;
    return value;
}

std::filesystem::path makeTempDir()
{
    // mkdtemp replaces the X's in this very string and creates the directory, so the string must
    // be writable and holds the final path afterwards. Removing the directory is left to the
    // caller.
    std::string pattern = (std::filesystem::temp_directory_path() / "pubserver-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void ServerTest::SetUp()
{
    dataDir = makeTempDir();
    // Port 0 lets the system pick a free one, so send asks the server for its port on each request
    // instead of remembering it across restarts.
    config.port = 0;
    config.dataDir = dataDir;
    config.adminPassword = kAdminPassword;
    config.passwordIterations = 1000; // the production count is checked on its own
    // Comes after the defaults and before the start, so a derived fixture can override any of
    // them. TearDown removes dataDir, whatever config.dataDir was changed to.
    adjust(config);
    startServer();
    token = login("admin", kAdminPassword);
}

void ServerTest::TearDown()
{
    // The server goes first, so that it no longer uses the directory being removed. The error_code
    // form keeps a failed removal from throwing.
    stopServer();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

void ServerTest::startServer()
{
    server = std::make_unique<pubserver::Server>(config);
    server->start();
}

void ServerTest::stopServer()
{
    // Destroying the object is what stops the server. The pointer is null until startServer runs
    // again, and send dereferences it, so no request may be made in between.
    server.reset();
}

Reply ServerTest::loginReply(const std::string &username, const std::string &password)
{
    return send("POST", "/api/auth/login", Json{{"username", username}, {"password", password}}.dump(),
                {{"Content-Type", "application/json"}});
}

std::string ServerTest::login(const std::string &username, const std::string &password)
{
    const Reply reply = loginReply(username, password);
    EXPECT_EQ(reply.status, 200) << reply.body;
    const Json answer = reply.json();
    // Without a token in the answer this gives an empty string, and headersWith then leaves the
    // Authorization header out of later requests.
    return answer.is_object() && answer.contains("token") ? answer["token"].get<std::string>() : std::string();
}

Reply ServerTest::send(const std::string &method, const std::string &path, const std::optional<std::string> &body,
                       const std::map<std::string, std::string> &headers)
{
    // A client of its own for each request, with no connection kept: the parallel writers' test
    // calls this from several threads at once.
    httplib::Client cli("127.0.0.1", server->port());
    cli.set_keep_alive(false);
    // Generous: the sanitizer build on a busy machine is many times slower than a release.
    cli.set_read_timeout(std::chrono::seconds(120));
    httplib::Headers h;
    std::string contentType = "application/json";
    // Content-Type is held apart because Post and Put take it as an argument. The match is on this
    // exact spelling; any other goes through as an ordinary header.
    for (const auto &[k, v] : headers) {
        if (k == "Content-Type")
            contentType = v;
        else
            h.emplace(k, v);
    }
    if (method == "GET" || method == "DELETE") h.emplace("Content-Type", contentType);
    // Any method other than the three named is sent as PUT, and a missing body as an empty one.
    httplib::Result result = method == "GET"      ? cli.Get(path, h)
                             : method == "DELETE" ? cli.Delete(path, h)
                             : method == "POST"   ? cli.Post(path, h, body.value_or(""), contentType)
                                                  : cli.Put(path, h, body.value_or(""), contentType);
    if (!result) {
        ADD_FAILURE() << method << " " << path << ": no answer";
        return {};
    }
    return Reply{result->status, result->body, result->get_header_value("Content-Type"),
                 result->get_header_value("ETag")};
}

namespace {
std::map<std::string, std::string> headersWith(const std::string &token)
{
    std::map<std::string, std::string> h{{"Content-Type", "application/json"}};
    if (!token.empty()) h["Authorization"] = "Bearer " + token;
    return h;
}
} // namespace

Reply ServerTest::get(const std::string &path)
{
    return send("GET", "/api" + path, std::nullopt, headersWith(token));
}
Reply ServerTest::post(const std::string &path, const Json &body)
{
    return send("POST", "/api" + path, body.dump(), headersWith(token));
}
Reply ServerTest::put(const std::string &path, const Json &body)
{
    return send("PUT", "/api" + path, body.dump(), headersWith(token));
}
Reply ServerTest::putEmpty(const std::string &path)
{
    // The body has no bytes at all, unlike put, where even a null Json is sent as the text "null".
    return send("PUT", "/api" + path, std::string(), headersWith(token));
}
void ServerTest::expectBalancedTrialBalance()
{
    const Reply r = get("/journal-entries/trial-balance");
    ASSERT_EQ(r.status, 200) << r.body;
    double debit = 0.0;
    double credit = 0.0;
    for (const Json &row : r.json()) {
        debit += row["debit"].get<double>();
        credit += row["credit"].get<double>();
    }
    // The tolerance absorbs the rounding of summed doubles. An empty trial balance passes, as 0
    // against 0.
    EXPECT_NEAR(debit, credit, 0.001) << "the trial balance does not balance: " << r.body;
}

Reply ServerTest::del(const std::string &path)
{
    return send("DELETE", "/api" + path, std::nullopt, headersWith(token));
}

RawConnection::RawConnection(int port, const char *source, int receiveBuffer)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Before connecting: the window offered to the server is set by then.
    if (fd_ >= 0 && receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The port stays 0, so the system picks one; only the address the server sees as the peer is
    // fixed by source.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    if (fd_ >= 0) ::bind(fd_, reinterpret_cast<sockaddr *>(&from), sizeof from);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd_);
        // Marks the connection as unusable for the other methods: send then returns false, the
        // reads return nothing and closedWithin returns true at once.
        fd_ = -1;
    }
}

RawConnection::~RawConnection()
{
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(const std::string &bytes)
{
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error return; the signal would otherwise end the whole test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += std::size_t(n);
    }
    return fd_ >= 0;
}

std::string RawConnection::readAll(std::chrono::milliseconds wait)
{
    std::string out;
    char chunk[4096];
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        // The wait starts afresh for each chunk, so it bounds the silence and not the whole read.
        // Silence, a close and an error all end the loop alike, with what came so far.
        if (::poll(&p, 1, int(wait.count())) <= 0) break;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        out.append(chunk, std::size_t(n));
    }
    return out;
}

std::string RawConnection::readSome(std::size_t most, std::chrono::milliseconds wait)
{
    std::string out(most, '\0');
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&p, 1, int(wait.count())) <= 0) return {};
    const ssize_t n = ::recv(fd_, out.data(), most, 0);
    // A failed recv gives -1, which as a size would be enormous; it is taken as 0 and yields an
    // empty string.
    out.resize(std::size_t(std::max<ssize_t>(n, 0)));
    return out;
}

bool RawConnection::closedWithin(std::chrono::milliseconds wait)
{
    // One deadline for the whole call: data that still arrives is read and dropped without
    // extending it.
    const auto until = std::chrono::steady_clock::now() + wait;
    char chunk[4096];
    while (fd_ >= 0) {
        // Rounded up and polled at least once: a wait of 1 ms, rounded down, never looked.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        // Past the deadline the remainder is negative, which poll would take as waiting forever,
        // so it is raised to 0.
        if (::poll(&p, 1, int(std::max<std::int64_t>(left.count(), 0))) <= 0) return false;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        // An orderly close (0) and a reset (-1) both count as closed.
        if (n <= 0) return true;
    }
    return true;
}

int statusOf(const std::string &answer)
{
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
    // In "HTTP/1.1 200 OK" the version fills positions 0 to 7 and a space position 8, so the code
    // is at 9 to 11 and at least 12 characters are needed.
    return std::atoi(answer.substr(9, 3).c_str());
}

Json book(const std::string &id, const std::string &name, int quantity, double price)
{
    return Json{{"id", id},
                {"categoryId", "cat-1"},
                {"categoryName", "روايات"},
                {"bookName", name},
                {"authorName", "كاتب"},
                {"publicationYear", "2023"},
                {"price", price},
                {"cost", price / 2},
                {"depositNumber", ""},
                {"isbn", ""},
                {"publisherId", nullptr},
                {"publisherName", nullptr},
                {"quantity", quantity},
                {"coverPath", nullptr}};
}

Json treasuryMovement(const std::string &id, const std::string &type, double amount, const std::string &date,
                      Json clientId, Json clientName, Json accountId)
{
    return Json{{"id", id},
                {"type", type},
                {"amount", amount},
                {"date", date},
                {"description", type == "إيراد" ? "تحصيل" : "صرف"},
                {"balanceAfter", 0.0},
                {"currencyName", nullptr},
                {"accountId", std::move(accountId)},
                {"clientId", std::move(clientId)},
                {"clientname", std::move(clientName)}};
}

Json client(const std::string &id, const std::string &name, bool supplier)
{
    return Json{{"id", id},
                {"companyName", name},
                {"managerName", ""},
                {"address", nullptr},
                {"landline", nullptr},
                {"mobile1", "0100"},
                {"isWhatsApp1", 1},
                {"mobile2", nullptr},
                {"isWhatsApp2", 0},
                {"isSupplier", supplier ? 1 : 0}};
}

void addRecords(int port, const std::string &token, const std::string &path, int count, std::size_t size)
{
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_bearer_token_auth(token.c_str());
            // The shared counter hands each index to one thread, so ids run from r-0 to count - 1
            // without repeats; each thread stops at its first index past the end.
            for (int i = next++; i < count; i = next++) {
                const std::string id = "r-" + std::to_string(i);
                // The path is the full one with /api, unlike in the fixture's methods; any other
                // than the books' gets a client. The size is the length of the name, so the stored
                // record is somewhat larger.
                const Json record =
                    path == "/api/books" ? book(id, std::string(size, 'n'), 1) : client(id, std::string(size, 'c'));
                const auto result = cli.Post(path, record.dump(), "application/json");
                if (!result || result->status != 201) ++failed;
            }
        });
    for (auto &thread : threads)
        thread.join();
    ASSERT_EQ(failed.load(), 0);
}

Json saleLine(const std::string &id, const std::string &bookId, int quantity, double price)
{
    // The total covers the whole line while the cost is per copy: 3 copies at 100 give a total of
    // 300 and a cost of 50.
    return Json{{"id", id},         {"bookId", bookId},          {"bookName", "كتاب"},       {"quantity", quantity},
                {"price", price},   {"total", price * quantity}, {"currencyPrice", nullptr}, {"currencyTotal", nullptr},
                {"cost", price / 2}};
}

Json withTotals(Json body)
{
    const auto number = [](const Json &object, const char *key, double fallback) {
        auto it = object.find(key);
        return it != object.end() && it->is_number() ? it->get<double>() : fallback;
    };
    // The sums come from the items, and each other object in the body is treated as a header, so
    // the same code serves "invoice" and "return".
    const Json items = body.value("items", Json::array());
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() == "items" || !it->is_object()) continue;
        Json &h = *it;
        double sum = 0;
        for (const Json &line : items)
            sum += number(line, "total", 0);
        const double total = std::round(sum);
        const double afterCash = std::round(total - std::round(number(h, "cashDiscount", 0)));
        // Each step is rounded before the next. Lines of 100 and 150.4 make 250; a cash discount
        // of 10 leaves 240, and 15 percent off that gives 204. A cash discount above the total
        // would go negative, so the net stops at 0.
        const double net =
            std::max(0.0, std::round(afterCash - std::round(number(h, "percentageDiscount", 0)) / 100.0 * afterCash));
        h["total"] = total;
        h["netTotal"] = net;
        // Only a currency given as text gets a converted total: a net of 204 with divideBy 50 and
        // no multiplyBy is 4.08, rounded to 4.
        if (h.contains("currencyName") && h["currencyName"].is_string())
            h["currencyNetTotal"] = std::round(net * number(h, "multiplyBy", 1) / number(h, "divideBy", 1));
    }
    return body;
}

} // namespace testing_server
