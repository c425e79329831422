// Our stand-in server against json-server (a Node.js REST mock over one db.json) on the same
// lists: whole-list reads, small reads and book saves, one new connection per request. A plain
// HTTP client in one process, so that neither curl's nor a script's own cost is measured.
//
//   rest_compare_bench --url http://127.0.0.1:PORT --password P --export-db FILE
//   rest_compare_bench --url http://127.0.0.1:PORT --password P --other http://127.0.0.1:PORT2 [--runs N]
//
// The first writes json-server's db.json from our server's lists; the second measures both.
#include "bench_checks.h"
#include "plain_http.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {
struct Server
{
    std::string host = "127.0.0.1";
    int port = 0;
    std::string prefix; // "/api" on ours, none on json-server
    std::string token;
};

// json-server's key, and the path of the same list on both servers (json-server's is "/key"
// and the query `theirs`, the same filter in its syntax). The desktop client never reads the
// whole party list: it asks for the clients and the suppliers, each filtered by the flag.
struct List
{
    const char *key;
    const char *ours;
    const char *theirs = "";
    const char *name = key;
    bool readByClient = true; // held to ten times json-server; the others are shown only
};
const List kLists[] = {{"books", "/books"},
                       {"categories", "/books/categories"},
                       {"clients", "/clients?isSupplier=false", "?isSupplier=0", "clients (filtered)"},
                       {"clients", "/clients?isSupplier=true", "?isSupplier=1", "suppliers (filtered)"},
                       {"clients", "/clients", "", "clients + suppliers", false},
                       {"sales-invoices", "/sales-invoices"},
                       {"sales-returns", "/sales-returns"},
                       {"quotations", "/quotations"},
                       {"packing-lists", "/packing-lists"},
                       {"purchase-invoices", "/purchase-invoices"},
                       {"purchase-returns", "/purchase-returns"},
                       {"client-transactions", "/client-transactions"},
                       {"house-treasury", "/house-treasury"}};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

Server serverAt(const std::string &url, const std::string &prefix)
{
    Server s;
    const auto host = url.find("//") == std::string::npos ? 0 : url.find("//") + 2;
    const auto colon = url.rfind(':');
    s.host = url.substr(host, colon - host);
    s.port = std::atoi(url.c_str() + colon + 1);
    s.prefix = prefix;
    return s;
}

std::unique_ptr<httplib::Client> connect(const Server &s, bool keepAlive)
{
    return PlainHttp::client(s.host, s.port, keepAlive, 300);
}

// No compression on either side: json-server gzips by default, which would be timed as its
// work and change the sizes.
httplib::Headers headersOf(const Server &s)
{
    httplib::Headers h{{"Accept-Encoding", "identity"}};
    if (!s.token.empty()) h.emplace("Authorization", "Bearer " + s.token);
    return h;
}

std::string pathOf(const Server &s, const List &list)
{
    return s.prefix.empty() ? std::string("/") + list.key + list.theirs : s.prefix + list.ours;
}

struct Sample
{
    std::vector<double> ms;
    std::size_t bytes = 0;
    int failures = 0;
    std::string firstFailure;

    double at(double q) const { return PlainHttp::percentile(ms, q); }
    double best() const { return ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end()); }
};

// Every answer read lands in this one buffer, its memory touched once at the start: a new
// string per answer would time the client's page faults (a third of a second for 63 MB on a
// virtual machine), not the servers.
std::string received;

// What every list the client reads must reach, theirs / ours: ten times at full scale. A small
// dataset's lists are a connection's cost on both sides, so the quick run of every benchmark
// only shows them (--ratio-floor 0).
double ratioFloor = 10;

// Like `received`, for the answers read whole on a new connection (`rawGet`).
constexpr std::size_t kRawCapacity = std::size_t(160) << 20;
std::unique_ptr<char[]> rawBuffer;

void prepareBuffer()
{
    received.assign(kRawCapacity, ' ');
    received.clear();
    rawBuffer = std::make_unique<char[]>(kRawCapacity);
    std::fill_n(rawBuffer.get(), kRawCapacity, ' ');
}

// An answer read by rawGet: its status and body length once its framing is undone, or why not.
struct RawAnswer
{
    int status = 0;
    std::size_t bodyBytes = 0;
    std::string failure;
};

// The status and body length of an answer read to its end, through its framing
// (Content-Length or chunked); false when the answer is cut short or not HTTP.
bool unframe(std::string_view answer, RawAnswer &out)
{
    const std::size_t headerEnd = answer.find("\r\n\r\n");
    if (answer.substr(0, 9) != "HTTP/1.1 " || headerEnd == std::string_view::npos) return false;
    out.status = std::atoi(std::string(answer.substr(9, 3)).c_str());
    std::string header(answer.substr(0, headerEnd + 2));
    std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string_view body = answer.substr(headerEnd + 4);
    if (header.find("\r\ntransfer-encoding: chunked\r\n") != std::string::npos) {
        std::size_t at = 0;
        out.bodyBytes = 0;
        for (;;) {
            const std::size_t lineEnd = body.find("\r\n", at);
            if (lineEnd == std::string_view::npos) return false;
            const std::size_t piece = std::strtoull(std::string(body.substr(at, lineEnd - at)).c_str(), nullptr, 16);
            at = lineEnd + 2;
            if (piece == 0) return body.substr(at, 2) == "\r\n";
            if (at + piece + 2 > body.size()) return false;
            out.bodyBytes += piece;
            at += piece + 2;
        }
    }
    const std::size_t length = header.find("\r\ncontent-length: ");
    if (length == std::string::npos) return false;
    out.bodyBytes = std::strtoull(header.c_str() + length + 18, nullptr, 10);
    return body.size() == out.bodyBytes;
}

// One GET on a new connection, the server asked to close it after the answer, read in large
// pieces to its end. The library's client reads 4 KB at a time and polls before each read:
// 0.8 ms for a list of 104 KB that our server sends in 0.13 ms, a cost of the client's that
// both sides paid and that flattened every ratio of a list between 100 KB and a few MB. The
// clock stops at the last byte; the framing is undone after it.
RawAnswer rawGet(const Server &s, const std::string &path, double &took)
{
    RawAnswer out;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(s.port));
    if (::inet_pton(AF_INET, s.host.c_str(), &address.sin_addr) != 1) {
        out.failure = "not an IPv4 address: " + s.host;
        return out;
    }
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + s.host + ":" + std::to_string(s.port)
                          + "\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
    if (!s.token.empty()) request += "Authorization: Bearer " + s.token + "\r\n";
    request += "\r\n";
    std::size_t length = 0;
    const auto begin = Clock::now();
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        out.failure = "socket: " + std::string(std::strerror(errno));
        return out;
    }
    const int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    bool ok = ::connect(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
              && ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    if (!ok) out.failure = "connection: " + std::string(std::strerror(errno));
    while (ok) {
        const ssize_t n =
            ::recv(sock, rawBuffer.get() + length, std::min<std::size_t>(kRawCapacity - length, 1 << 20), 0);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.failure = "connection: " + std::string(std::strerror(errno));
            ok = false;
        } else if (length + std::size_t(n) >= kRawCapacity) {
            out.failure = "answer larger than the buffer";
            ok = false;
        } else {
            length += std::size_t(n);
        }
    }
    took = ms(Clock::now() - begin);
    ::close(sock);
    if (ok && !unframe(std::string_view(rawBuffer.get(), length), out)) out.failure = "answer cut short or not HTTP";
    return out;
}

httplib::Result getOn(httplib::Client &client, const Server &s, const std::string &path)
{
    received.clear();
    return client.Get(path.c_str(), headersOf(s), [](const char *data, std::size_t n) {
        received.append(data, n);
        return true;
    });
}

httplib::Result getFresh(const Server &s, const std::string &path)
{
    return getOn(*connect(s, false), s, path);
}

// A request's outcome: its time when it was answered as expected, else a failure counted and
// never timed.
void record(Sample &sample, int expected, const httplib::Result &res, double took)
{
    if (res && res->status == expected) {
        sample.ms.push_back(took);
        sample.bytes = received.size() + res->body.size();
        return;
    }
    if (sample.failures++ == 0)
        sample.firstFailure = res ? "status " + std::to_string(res->status) : httplib::to_string(res.error());
}

// One request timed from the connection to the last byte of the body.
void timed(Sample &sample, int expected, const std::function<httplib::Result()> &request)
{
    const auto begin = Clock::now();
    httplib::Result res = request();
    record(sample, expected, res, ms(Clock::now() - begin));
}

// The same on a new connection (rawGet): only the connection, the request and the answer are
// timed, not this benchmark's own setting up (a fixed cost on both sides that flattened every
// ratio of a short answer).
void timedFresh(Sample &sample, const Server &s, const std::string &path)
{
    double took = 0;
    const RawAnswer answer = rawGet(s, path, took);
    if (answer.failure.empty() && answer.status == 200) {
        sample.ms.push_back(took);
        sample.bytes = answer.bodyBytes;
        return;
    }
    if (sample.failures++ == 0)
        sample.firstFailure = answer.failure.empty() ? "status " + std::to_string(answer.status) : answer.failure;
}

std::string ratio(const Sample &ours, double oursValue, const Sample &theirs, double theirsValue)
{
    if (ours.ms.empty() || theirs.ms.empty() || oursValue <= 0.0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", theirsValue / oursValue);
    return text;
}

void printFailures(const char *what, const Sample &ours, const Sample &theirs)
{
    if (ours.failures)
        std::printf("  %s: ours failed %d (first: %s)\n", what, ours.failures, ours.firstFailure.c_str());
    if (theirs.failures)
        std::printf("  %s: theirs failed %d (first: %s)\n", what, theirs.failures, theirs.firstFailure.c_str());
}

// The answers' bytes as they came, one key per list: no need to parse 150 MB.
int exportDb(const Server &ours, const std::string &file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "rest_compare_bench: cannot write %s\n", file.c_str());
        return 1;
    }
    auto client = connect(ours, true);
    out << '{';
    bool first = true;
    for (const List &list : kLists) {
        if (*list.theirs || std::string_view(list.ours).find('?') != std::string_view::npos) continue;
        const std::string path = pathOf(ours, list);
        auto res = client->Get(path.c_str(), headersOf(ours));
        if (!res || res->status != 200 || res->body.empty() || res->body.front() != '[') {
            std::fprintf(stderr, "rest_compare_bench: GET %s failed (%s)\n", path.c_str(),
                         res ? ("status " + std::to_string(res->status)).c_str()
                             : httplib::to_string(res.error()).c_str());
            return 1;
        }
        out << (first ? "\n" : ",\n") << Json(list.key).dump() << ": " << res->body;
        first = false;
        std::printf("%-20s %10.2f MB\n", list.key, double(res->body.size()) / 1e6);
    }
    out << "\n}\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "rest_compare_bench: writing %s failed\n", file.c_str());
        return 1;
    }
    return 0;
}

// The filtered lists must hold the same records on both sides (json-server matches the
// query's text against each record's value).
void checkFilters(const Server &ours, const Server &theirs)
{
    for (const List &list : kLists) {
        if (!*list.theirs) continue;
        std::size_t counts[2] = {0, 0};
        int side = 0;
        for (const Server *s : {&ours, &theirs}) {
            auto res = getFresh(*s, pathOf(*s, list));
            const Json records = res && res->status == 200 ? Json::parse(received, nullptr, false) : Json();
            counts[side++] = records.is_array() ? records.size() : 0;
        }
        std::printf("%s: %zu records on ours, %zu on theirs%s\n", list.name, counts[0], counts[1],
                    counts[0] == counts[1] ? "" : "  (NOT THE SAME LIST)");
        if (counts[0] != counts[1]) ++Bench::overs();
    }
}

// Requests to one side in a row, then to the other, the first side changing from block to
// block. Sent alternately, each of our requests came after json-server had worked for 3-16 ms
// while our server sat idle, and this virtual machine wakes an idle core slowly: the same
// 104 KB answer took 0.14-0.20 ms back to back and 0.72-0.82 ms after 5-10 ms of idling, and
// a bare single-threaded server's fixed answer 0.11 against 0.78 ms. json-server, idle only
// for our short answers, took the same time either way. The row "after 10 ms idle" shows what
// both sides pay for it.
constexpr int kBlock = 25;

void inBlocks(int runs, const std::function<void()> &oursOnce, const std::function<void()> &theirsOnce)
{
    for (int done = 0, block = 0; done < runs; ++block) {
        const int n = std::min(kBlock, runs - done);
        for (int side = 0; side < 2; ++side) {
            const auto &once = (side == 0) == (block % 2 == 0) ? oursOnce : theirsOnce;
            for (int i = 0; i < n; ++i)
                once();
        }
        done += n;
    }
}

void wholeLists(const Server &ours, const Server &theirs, int runs)
{
    std::printf("\nWhole lists, one new connection per request (ms; r = theirs / ours)\n");
    std::printf("%-20s %4s %9s %9s %11s %10s %6s %6s %12s %12s\n", "list", "runs", "ours best", "ours med",
                "theirs best", "theirs med", "r best", "r med", "ours bytes", "theirs bytes");
    for (const List &list : kLists) {
        Sample o, t;
        auto oursOnce = [&] { timedFresh(o, ours, pathOf(ours, list)); };
        auto theirsOnce = [&] { timedFresh(t, theirs, pathOf(theirs, list)); };
        oursOnce();
        theirsOnce();
        // Long answers take seconds on json-server: three runs are enough there. A short one
        // is mostly the connection's cost, whose median a handful of runs does not settle.
        int wanted = runs;
        if (std::max(o.bytes, t.bytes) > 20'000'000) wanted = std::min(runs, 3);
        if (std::max(o.bytes, t.bytes) < 64 * 1024) wanted = std::max(runs, 101);
        inBlocks(wanted - 1, oursOnce, theirsOnce);
        std::printf("%-20s %4d %9.2f %9.2f %11.2f %10.2f %6s %6s %12zu %12zu\n", list.name, wanted, o.best(), o.at(0.5),
                    t.best(), t.at(0.5), ratio(o, o.best(), t, t.best()).c_str(),
                    ratio(o, o.at(0.5), t, t.at(0.5)).c_str(), o.bytes, t.bytes);
        printFailures(list.key, o, t);
        std::fflush(stdout);
        // Every list the client reads answered at least ten times as fast as json-server.
        if (!list.readByClient) continue;
        if (!o.ms.empty() && !t.ms.empty() && o.at(0.5) > 0)
            Bench::checkAtLeast((std::string("whole list r med, ") + list.name).c_str(), t.at(0.5) / o.at(0.5),
                                ratioFloor, "x");
        else
            Bench::checkAtLeast((std::string("whole list answered, ") + list.name).c_str(), 0, 1, "");
    }
}

void smallRequests(const Server &ours, const Server &theirs)
{
    constexpr int kRequests = 300;
    std::printf("\nSmall requests, %d on each side (ms; r = theirs / ours)\n", kRequests);
    std::printf("%-34s %8s %8s %10s %10s %6s %6s %10s %12s\n", "request", "ours med", "ours p90", "theirs med",
                "theirs p90", "r med", "r p90", "ours bytes", "theirs bytes");
    auto row = [](const char *what, const Sample &o, const Sample &t) {
        std::printf("%-34s %8.3f %8.3f %10.3f %10.3f %6s %6s %10zu %12zu\n", what, o.at(0.5), o.at(0.9), t.at(0.5),
                    t.at(0.9), ratio(o, o.at(0.5), t, t.at(0.5)).c_str(), ratio(o, o.at(0.9), t, t.at(0.9)).c_str(),
                    o.bytes, t.bytes);
        printFailures(what, o, t);
        std::fflush(stdout);
    };
    // Our server has no GET /books/{id}, so there is no one-book row.
    for (const List *list : {&kLists[1], &kLists[2], &kLists[3]}) {
        Sample o, t;
        inBlocks(
            kRequests, [&] { timedFresh(o, ours, pathOf(ours, *list)); },
            [&] { timedFresh(t, theirs, pathOf(theirs, *list)); });
        row((std::string(list->name) + ", new connection").c_str(), o, t);
        if (!o.ms.empty() && !t.ms.empty() && o.at(0.5) > 0)
            Bench::checkAtLeast((std::string("small request r med, ") + list->name).c_str(), t.at(0.5) / o.at(0.5),
                                ratioFloor, "x");
    }
    Sample o, t;
    auto oursClient = connect(ours, true);
    auto theirsClient = connect(theirs, true);
    const std::string oursPath = pathOf(ours, kLists[1]), theirsPath = pathOf(theirs, kLists[1]);
    inBlocks(
        kRequests, [&] { timed(o, 200, [&] { return getOn(*oursClient, ours, oursPath); }); },
        [&] { timed(t, 200, [&] { return getOn(*theirsClient, theirs, theirsPath); }); });
    row("categories, one kept-alive conn.", o, t);
    // Shown, not held to the floor: each request after 10 ms of both servers idling.
    Sample idleOurs, idleTheirs;
    for (int i = 0; i < 101; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        timedFresh(idleOurs, ours, oursPath);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        timedFresh(idleTheirs, theirs, theirsPath);
    }
    row("categories, after 10 ms idle", idleOurs, idleTheirs);
}

void saves(const Server &ours, const Server &theirs)
{
    std::printf("\nSaves: POST a new book, one new connection per request (ms; r = theirs / ours)\n");
    auto res = getFresh(ours, pathOf(ours, kLists[0]));
    if (!res || res->status != 200) {
        std::printf("  the book list could not be read: no saves\n");
        return;
    }
    const Json list = Json::parse(received);
    if (!list.is_array() || list.empty()) {
        std::printf("  the book list is empty: no saves\n");
        return;
    }
    Json book = list.front();
    // Ids shaped like the client's uuids, new on every run.
    std::mt19937_64 random(std::random_device{}() ^ std::uint64_t(::getpid()));
    long made = 0;
    auto nextBook = [&] {
        char id[40];
        const std::uint64_t a = random(), b = random();
        std::snprintf(id, sizeof id, "%08x-%04x-4%03x-8%03x-%012llx", unsigned(a), unsigned(a >> 32) & 0xffff,
                      unsigned(a >> 48) & 0xfff, unsigned(b) & 0xfff, (unsigned long long)(b >> 16));
        book["id"] = id;
        book["bookName"] = "كتاب مقارنة " + std::to_string(++made);
        return book.dump();
    };
    auto post = [](const Server &s, const std::string &path, const std::string &body) {
        received.clear();
        return connect(s, false)->Post(path.c_str(), headersOf(s), body, "application/json");
    };
    Sample o, t;
    const std::string oursPath = pathOf(ours, kLists[0]), theirsPath = pathOf(theirs, kLists[0]);
    for (int i = 0; i < 50; ++i) {
        const std::string body = nextBook();
        timed(o, 201, [&] { return post(ours, oursPath, body); });
    }
    // json-server writes its whole file on every save.
    for (int i = 0; i < 5; ++i) {
        const std::string body = nextBook();
        timed(t, 201, [&] { return post(theirs, theirsPath, body); });
    }
    std::printf("%-34s %5s %8s %6s %10s %7s\n", "request", "ours", "ours med", "theirs", "theirs med", "r med");
    std::printf("%-34s %5zu %8.2f %6zu %10.2f %7s\n", "POST books", o.ms.size(), o.at(0.5), t.ms.size(), t.at(0.5),
                ratio(o, o.at(0.5), t, t.at(0.5)).c_str());
    printFailures("POST books", o, t);
}
} // namespace

int main(int argc, char **argv)
{
    std::string url, other, exportFile, password;
    int runs = 7;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--url")
            url = value;
        else if (arg == "--password")
            password = value;
        else if (arg == "--other")
            other = value;
        else if (arg == "--export-db")
            exportFile = value;
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--only")
            only = value;
        else if (arg == "--ratio-floor")
            ratioFloor = std::atof(value.c_str());
    }
    if (url.empty() || password.empty() || other.empty() == exportFile.empty()) {
        std::fputs("usage: rest_compare_bench --url http://127.0.0.1:PORT --password P --export-db FILE\n"
                   "       rest_compare_bench --url http://127.0.0.1:PORT --password P --other http://127.0.0.1:PORT2"
                   " [--runs N] [--only small] [--ratio-floor R]\n",
                   stderr);
        return 2;
    }
    Server ours = serverAt(url, "/api");
    std::string failure;
    ours.token = PlainHttp::adminToken(ours.host, ours.port, password, failure);
    if (!failure.empty()) {
        std::fprintf(stderr, "rest_compare_bench: %s\n", failure.c_str());
        return 1;
    }
    if (!exportFile.empty()) return exportDb(ours, exportFile);

    std::printf("load average: %s\n", PlainHttp::loadAverage().c_str());
    const Server theirs = serverAt(other, "");
    prepareBuffer();
    if (only != "small") wholeLists(ours, theirs, runs);
    smallRequests(ours, theirs);
    if (only != "small") saves(ours, theirs);
    std::printf("\n");
    checkFilters(ours, theirs);
    std::printf("load average after: %s\n", PlainHttp::loadAverage().c_str());
    return Bench::verdict();
}
