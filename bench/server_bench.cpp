// The stand-in server under load, on a generated dataset: full list loads, small reads and
// document saves, with 1 and 8 clients, with and without keep-alive, with and without the
// desktop client's Accept-Encoding; the saves also at a fixed rate. A plain HTTP client, so
// that only the server is measured.
//
//   server_bench --data DIR [--scale S] [--seconds N] [--password P] [--only saves|pieces|small]
//   server_bench --url http://HOST:PORT --password P [--pid PID] [--seconds N] [--only saves|pieces|small]
//
// --only small: the small read alone, 1 and 8 clients, kept alive and a connection per
// request (what a new connection costs the front).
// --only pieces: four long lists fetched at once, plain, each on a new connection, three
// times: the time and the server's minor page faults.
//
// With --data the server runs in this process over DIR (generated at scale S first when DIR
// holds no database); with --url a running server is measured (--pid: read its memory).
#include "bench_checks.h"
#include "bench_dataset.h"
#include "crypto.h"
#include "plain_http.h"
#include "publishing_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {
constexpr const char *kDesktopEncoding = "zstd, br, gzip, deflate";

struct Target
{
    std::string host = "127.0.0.1";
    int port = 0;
    std::string token;
    long pid = 0;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

long residentKiB(long pid)
{
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The server's processor time (user and system, ms) and the bytes it handed to write calls
// (files and sockets alike): with --data the benchmark's own process, clients included, the
// same work on both sides of a comparison. Unlike rates and latencies, neither depends much
// on what else the machine runs.
struct Work
{
    double cpuMs = 0;
    double written = 0;
};

Work workOf(long pid)
{
    const std::string dir = pid ? "/proc/" + std::to_string(pid) : std::string("/proc/self");
    Work w;
    std::ifstream stat(dir + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i)
        if (i >= 12) ticks += std::atof(field.c_str());
    w.cpuMs = ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    std::ifstream io(dir + "/io");
    std::string line;
    while (std::getline(io, line))
        if (line.rfind("wchar:", 0) == 0) w.written = std::atof(line.c_str() + 6);
    return w;
}

long minorFaults(long pid)
{
    std::ifstream stat(pid ? "/proc/" + std::to_string(pid) + "/stat" : std::string("/proc/self/stat"));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 1; i <= 8 && rest >> field; ++i) {}
    return std::atol(field.c_str());
}

std::unique_ptr<httplib::Client> connect(const Target &t, bool keepAlive)
{
    return PlainHttp::client(t.host, t.port, keepAlive, 120);
}

httplib::Headers headersOf(const Target &t, bool desktopEncoding)
{
    httplib::Headers h{{"Accept-Encoding", desktopEncoding ? kDesktopEncoding : "identity"}};
    if (!t.token.empty()) h.emplace("Authorization", "Bearer " + t.token);
    return h;
}

struct Latencies
{
    std::vector<double> ms;
    int failures = 0;
    std::string firstFailure;
    double rate = 0; // requests a second
    double at(double q) const { return PlainHttp::percentile(ms, q); }
};

// `clients` threads repeat `request` for `seconds`; one connection per thread (kept alive)
// or one per request. Each as fast as it can, or at `pace` requests a second in all.
template <typename Request>
Latencies hammer(const char *what, const Target &t, int clients, bool keepAlive, bool desktopEncoding, double seconds,
                 Request request, double pace = 0)
{
    std::mutex mutex;
    Latencies all;
    std::atomic<long> counter{0};
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    const Work before = workOf(t.pid);
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Latencies own;
            std::unique_ptr<httplib::Client> client = connect(t, keepAlive);
            for (long k = 0;; ++k) {
                // Paced: the clients' requests take turns at `pace` a second in all, each timed from
                // when it was due, so that one held up also counts the wait of those behind it.
                auto begin = Clock::now();
                if (pace > 0) {
                    const std::chrono::duration<double> due(double(k * clients + c) / pace);
                    begin = start + std::chrono::duration_cast<Clock::duration>(due);
                }
                if (begin >= end) break;
                if (pace > 0) std::this_thread::sleep_until(begin);
                if (!keepAlive) client = connect(t, false);
                const long n = counter++;
                if (pace <= 0) begin = Clock::now();
                std::string failure = request(*client, headersOf(t, desktopEncoding), n, c);
                own.ms.push_back(ms(Clock::now() - begin));
                if (!failure.empty() && own.failures++ == 0) own.firstFailure = failure;
            }
            std::lock_guard lock(mutex);
            all.ms.insert(all.ms.end(), own.ms.begin(), own.ms.end());
            all.failures += own.failures;
            if (all.firstFailure.empty()) all.firstFailure = own.firstFailure;
        });
    for (auto &thread : threads)
        thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const Work after = workOf(t.pid);
    const double requests = std::max<double>(1, double(all.ms.size()));
    std::printf("%-34s %d client%s %-10s %-8s %8.0f/s  p50 %7.2f  p90 %7.2f  p99 %7.2f  max %8.2f ms  cpu %5.2f ms  "
                "written %6.1f KB per request  failed %d%s%s\n",
                what, clients, clients == 1 ? " " : "s", keepAlive ? "keep-alive" : "per-req",
                desktopEncoding ? "desktop" : "plain", double(all.ms.size()) / elapsed, all.at(0.5), all.at(0.9),
                all.at(0.99), all.at(1.0), (after.cpuMs - before.cpuMs) / requests,
                (after.written - before.written) / requests / 1024, all.failures, all.failures ? "  " : "",
                all.firstFailure.c_str());
    std::fflush(stdout);
    all.rate = double(all.ms.size()) / elapsed;
    return all;
}

// The twelve lists the desktop client's full load asks for, as it asks for them.
const char *const kLists[] = {"/books/categories",
                              "/books",
                              "/clients?isSupplier=false",
                              "/clients?isSupplier=true",
                              "/sales-invoices",
                              "/sales-returns",
                              "/quotations",
                              "/packing-lists",
                              "/purchase-invoices",
                              "/purchase-returns",
                              "/client-transactions",
                              "/house-treasury"};

// Every list once over one kept-alive connection, as the desktop client's full load.
long fullLoad(const Target &t, bool desktopEncoding, bool perList)
{
    auto client = connect(t, true);
    const auto start = Clock::now();
    std::size_t bytes = 0;
    for (const char *list : kLists) {
        const auto begin = Clock::now();
        auto res = client->Get((std::string("/api") + list).c_str(), headersOf(t, desktopEncoding));
        if (!res || res->status != 200) {
            std::printf("  GET %s failed (%d)\n", list, res ? res->status : -1);
            continue;
        }
        bytes += res->body.size();
        if (perList)
            std::printf("  GET %-22s %8.1f ms  %7.2f MB%s\n", list, ms(Clock::now() - begin),
                        double(res->body.size()) / 1e6,
                        res->has_header("Content-Encoding") ? ("  " + res->get_header_value("Content-Encoding")).c_str()
                                                            : "");
    }
    const long residentMb = residentKiB(t.pid) / 1024;
    std::printf("full load %-8s %8.0f ms  %7.1f MB  server RSS %ld MB\n", desktopEncoding ? "desktop" : "plain",
                ms(Clock::now() - start), double(bytes) / 1e6, residentMb);
    std::fflush(stdout);
    return residentMb;
}

// The disk's own sync times in the data folder (200 writes of 16 KB, each synced as the log
// is after a batch), printed beside the saves: a writer's p99 cannot beat the sync it waits
// for, so a slow run whose disk syncs slowly too was the disk's, not the server's.
void diskSyncs(const std::string &dir, const char *when)
{
    const std::string path = dir + "/sync-probe.tmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    std::vector<double> took;
    const std::string block(16 * 1024, 'x');
    for (int i = 0; i < 200; ++i) {
        if (::pwrite(fd, block.data(), block.size(), off_t(i % 64) * off_t(block.size())) < 0) break;
        const auto begin = Clock::now();
        ::fdatasync(fd);
        took.push_back(ms(Clock::now() - begin));
    }
    ::close(fd);
    ::unlink(path.c_str());
    std::printf("disk syncs %-6s p50 %6.2f  p90 %6.2f  p99 %6.2f  max %7.2f ms  (load average %s)\n", when,
                PlainHttp::percentile(took, 0.5), PlainHttp::percentile(took, 0.9), PlainHttp::percentile(took, 0.99),
                PlainHttp::percentile(took, 1.0), PlainHttp::loadAverage().c_str());
}

// The server's own syncs of the log while a run of saves lasted (a server of this process):
// a save is answered once its batch's sync is done, so a slow tail with slow syncs beside it
// waited for the disk. Each figure is the upper end of its step.
void logSyncs(const pubserver::Server::LogSyncTimes &before, const pubserver::Server::LogSyncTimes &after)
{
    if (after.counts.empty() || after.counts.size() != before.counts.size()) return;
    std::vector<std::uint64_t> counts(after.counts.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        counts[i] = after.counts[i] - before.counts[i];
        total += counts[i];
    }
    if (total == 0) return;
    const double stepMs = double(after.step.count()) / 1000.0;
    auto at = [&](double q) {
        const auto rank = std::max<std::uint64_t>(1, std::uint64_t(std::ceil(q * double(total))));
        std::uint64_t seen = 0;
        std::size_t i = 0;
        for (; i + 1 < counts.size(); ++i)
            if ((seen += counts[i]) >= rank) break;
        return stepMs * double(i + 1);
    };
    std::printf("  the server's log syncs %7llu  p50 %6.1f  p90 %6.1f  p99 %6.1f  max %6.1f ms%s\n",
                static_cast<unsigned long long>(total), at(0.5), at(0.9), at(0.99), at(1.0),
                counts.back() ? " (or longer)" : "");
}

Json saleBody(const BenchDataset::Counts &counts, long n, int)
{
    // Random version-4 ids, as the desktop client makes them: each new document's id lands
    // on a page of its own in the id indexes (ids of one run, made one after another, would
    // all land on the same few pages).
    const std::string id = pubserver::crypto::uuidV4();
    Json items = Json::array();
    double total = 0.0;
    for (int k = 0; k < 3; ++k) {
        const long book = (n * 13 + k * 997) % counts.books;
        Json l;
        l["bookId"] = BenchDataset::bookId(book);
        l["bookName"] = "كتاب " + std::to_string(book);
        l["cost"] = 30.0;
        l["currencyPrice"] = nullptr;
        l["currencyTotal"] = nullptr;
        l["id"] = pubserver::crypto::uuidV4();
        l["invoiceId"] = id;
        l["price"] = 50.0;
        l["quantity"] = 1;
        l["total"] = 50.0;
        total += 50.0;
        items.push_back(std::move(l));
    }
    const long party = counts.suppliers + n % (counts.parties - counts.suppliers);
    Json h;
    h["buyerName"] = nullptr;
    h["buyerPhone"] = nullptr;
    h["cashDiscount"] = 0.0;
    h["clientId"] = BenchDataset::partyId(party);
    h["clientName"] = "عميل";
    h["currencyName"] = nullptr;
    h["currencyNetTotal"] = nullptr;
    h["date"] = "2025-01-01";
    h["divideBy"] = nullptr;
    h["id"] = id;
    h["invoiceNumber"] = 0;
    h["isCash"] = int(n % 2);
    h["multiplyBy"] = nullptr;
    h["netTotal"] = total;
    h["paymentSource"] = "treasury";
    h["percentageDiscount"] = 0.0;
    h["total"] = total;
    return Json{{"invoice", h}, {"items", items}};
}

// One copy of the first line of an invoice no generated return touched (those took every
// fifth), each request another invoice.
std::atomic<long> returnsMade{0};

Json returnBody(const BenchDataset::Counts &counts, long, int)
{
    // Invoices 1, 2, 3, 4, 6, 7... (not the fifths), each once over the whole run.
    const long k = returnsMade++;
    const long target = (k / 4 * 5 + 1 + k % 4) % counts.salesInvoices;
    const std::string id = pubserver::crypto::uuidV4();
    const long book = BenchDataset::salesLineBook(counts, target, 0);
    Json l;
    l["bookId"] = BenchDataset::bookId(book);
    l["bookName"] = "كتاب " + std::to_string(book);
    l["cost"] = 30.0;
    l["currencyPrice"] = nullptr;
    l["currencyTotal"] = nullptr;
    l["id"] = pubserver::crypto::uuidV4();
    l["price"] = 50.0;
    l["quantity"] = 1;
    l["returnId"] = id;
    l["total"] = 50.0;
    Json h;
    h["cashDiscount"] = 0.0;
    h["clientId"] = nullptr;
    h["clientName"] = nullptr;
    h["currencyName"] = nullptr;
    h["currencyNetTotal"] = nullptr;
    h["date"] = "2025-01-02";
    h["divideBy"] = nullptr;
    h["id"] = id;
    h["isCash"] = 0;
    h["multiplyBy"] = nullptr;
    h["netTotal"] = 50.0;
    h["originalInvoiceId"] = BenchDataset::documentId('s', target);
    h["originalInvoiceNumber"] = target + 1;
    h["paymentSource"] = "bank";
    h["percentageDiscount"] = 0.0;
    h["returnNumber"] = 0;
    h["total"] = 50.0;
    return Json{{"return", h}, {"items", Json::array({l})}};
}

} // namespace

int main(int argc, char **argv)
{
    std::string data;
    std::string url;
    std::string password = "bench-password";
    double scale = 1.0;
    double seconds = 5.0;
    bool savesOnly = false;
    bool piecesOnly = false;
    bool smallOnly = false;
    Target target;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--data")
            data = value;
        else if (arg == "--url")
            url = value;
        else if (arg == "--password")
            password = value;
        else if (arg == "--scale")
            scale = std::atof(value.c_str());
        else if (arg == "--seconds")
            seconds = std::atof(value.c_str());
        else if (arg == "--pid")
            target.pid = std::atol(value.c_str());
        else if (arg == "--only") {
            savesOnly = value == "saves";
            piecesOnly = value == "pieces";
            smallOnly = value == "small";
        }
    }
    if (data.empty() == url.empty()) {
        std::fputs("usage: server_bench --data DIR [--scale S] [--seconds N] [--password P] [--only "
                   "saves|pieces|small]\n"
                   "       server_bench --url http://HOST:PORT --password P [--pid PID] [--seconds N] [--only "
                   "saves|pieces|small]\n",
                   stderr);
        return 2;
    }
    std::unique_ptr<pubserver::Server> server;
    if (!data.empty()) {
        if (!std::ifstream(data + "/main.sqlite3")) {
            const auto start = Clock::now();
            BenchDataset::generate(data, scale);
            std::printf("generated scale %g in %.1f s\n", scale, ms(Clock::now() - start) / 1000);
        }
        pubserver::ServerConfig config;
        config.dataDir = data;
        config.port = 0;
        config.adminPassword = password;
        config.passwordIterations = 1000;
        // As the server's own process does.
        pubserver::tuneAllocatorForServing();
        server = std::make_unique<pubserver::Server>(config);
        server->start();
        target.port = server->port();
    } else {
        const auto colon = url.rfind(':');
        target.host = url.substr(url.find("//") + 2, colon - url.find("//") - 2);
        target.port = std::atoi(url.c_str() + colon + 1);
    }
    std::string failure;
    target.token = PlainHttp::adminToken(target.host, target.port, password, failure);
    if (!failure.empty()) {
        std::fprintf(stderr, "server_bench: %s\n", failure.c_str());
        return 1;
    }
    const BenchDataset::Counts counts = BenchDataset::countsAt(scale);
    std::printf("load average: %s\n", PlainHttp::loadAverage().c_str());

    if (piecesOnly) {
        // The streamed lists.
        std::printf("4 long lists at once\n");
        std::atomic<int> failures{0};
        for (int round = 0; round < 3; ++round) {
            const long faults = minorFaults(target.pid);
            const auto start = Clock::now();
            std::atomic<std::size_t> bytes{0};
            std::vector<std::thread> threads;
            for (const char *path :
                 {"/api/sales-invoices", "/api/purchase-invoices", "/api/sales-returns", "/api/client-transactions"})
                threads.emplace_back([&, path] {
                    auto client = connect(target, false);
                    auto res = client->Get(path, headersOf(target, false));
                    if (!res || res->status != 200) ++failures;
                    if (res) bytes += res->body.size();
                });
            for (auto &thread : threads)
                thread.join();
            std::printf("  round %d: %.0f ms, %.1f MB, %ld minor page faults%s\n", round + 1, ms(Clock::now() - start),
                        double(bytes) / 1e6, minorFaults(target.pid) - faults,
                        target.pid || !data.empty() ? "" : " (no --pid: faults not known)");
        }
        Bench::check("list fetches failed", failures.load(), 0, "");
        if (server) server->stop();
        return Bench::verdict();
    }

    auto smallRead = [](httplib::Client &client, const httplib::Headers &headers, long, int) -> std::string {
        auto res = client.Get("/api/books/categories", headers);
        return res && res->status == 200 ? "" : "status " + std::to_string(res ? res->status : -1);
    };
    if (smallOnly) {
        int failures = 0;
        for (const int clients : {1, 8})
            for (const bool keepAlive : {true, false})
                failures +=
                    hammer("GET /books/categories", target, clients, keepAlive, false, seconds, smallRead).failures;
        Bench::check("reads failed", failures, 0, "");
        if (server) server->stop();
        return Bench::verdict();
    }

    // Full loads: each list's time and size once, then three more for the memory.
    if (!savesOnly) {
        fullLoad(target, false, true);
        fullLoad(target, true, true);
        const long first = fullLoad(target, false, false);
        long last = first;
        for (int i = 0; i < 2; ++i)
            last = fullLoad(target, false, false);
        // The server's memory must not grow with each full load it serves.
        Bench::check("server RSS growth over two more full loads", double(last - first), std::max(16.0, first * 0.1),
                     "MB");
    }

    auto bookList = [](httplib::Client &client, const httplib::Headers &headers, long, int) -> std::string {
        auto res = client.Get("/api/books", headers);
        return res && res->status == 200 ? "" : "status " + std::to_string(res ? res->status : -1);
    };
    auto save = [&counts](httplib::Client &client, const httplib::Headers &headers, long n, int thread) -> std::string {
        auto res = client.Post("/api/sales-invoices", headers, saleBody(counts, n, thread).dump(), "application/json");
        if (res && res->status == 201) return "";
        return "status " + std::to_string(res ? res->status : -1) + (res ? " " + res->body : "");
    };
    int readFailures = 0, saveFailures = 0;
    for (const int clients : {1, 8})
        for (const bool keepAlive : {true, false})
            for (const bool desktop : {false, true}) {
                if (savesOnly) break;
                const Latencies small =
                    hammer("GET /books/categories", target, clients, keepAlive, desktop, seconds, smallRead);
                if (keepAlive && !desktop && clients == 1)
                    Bench::check("small read kept-alive, 1 client, median", small.at(0.5), 1.0);
                readFailures += small.failures;
                readFailures += hammer("GET /books", target, clients, keepAlive, desktop, seconds, bookList).failures;
            }
    if (!data.empty()) diskSyncs(data, "before");
    for (const int clients : {1, 8})
        for (const bool keepAlive : {true, false}) {
            const auto syncsBefore = server ? server->logSyncTimes() : pubserver::Server::LogSyncTimes{};
            const Latencies saves = hammer("POST /sales-invoices", target, clients, keepAlive, false, seconds, save);
            if (server) logSyncs(syncsBefore, server->logSyncTimes());
            saveFailures += saves.failures;
            if (clients == 8) {
                Bench::checkAtLeast(keepAlive ? "8 writers kept-alive, saves a second" : "8 writers, saves a second",
                                    saves.rate, 800, "/s");
                Bench::check(keepAlive ? "8 writers kept-alive, p99" : "8 writers, p99", saves.at(0.99), 10);
            }
        }
    {
        // The goal's own rate: eight clerks' saves arriving at 800 a second, not each sent the
        // moment the one before was answered.
        const auto syncsBefore = server ? server->logSyncTimes() : pubserver::Server::LogSyncTimes{};
        const Latencies saves = hammer("POST /sales-invoices at 800/s", target, 8, true, false, seconds, save, 800);
        if (server) logSyncs(syncsBefore, server->logSyncTimes());
        saveFailures += saves.failures;
        Bench::check("8 writers kept-alive at 800 saves a second, p99", saves.at(0.99), 10);
    }
    if (!data.empty()) diskSyncs(data, "after");
    // Returns are checked against the earlier returns of their invoice.
    for (const int clients : {1, 8}) {
        auto giveBack = [&counts](httplib::Client &client, const httplib::Headers &headers, long n,
                                  int thread) -> std::string {
            auto res =
                client.Post("/api/sales-returns", headers, returnBody(counts, n, thread).dump(), "application/json");
            if (res && res->status == 201) return "";
            return "status " + std::to_string(res ? res->status : -1) + (res ? " " + res->body : "");
        };
        const auto syncsBefore = server ? server->logSyncTimes() : pubserver::Server::LogSyncTimes{};
        const int failed = hammer("POST /sales-returns", target, clients, true, false, seconds, giveBack).failures;
        if (server) logSyncs(syncsBefore, server->logSyncTimes());
        // Each return takes an invoice no return touched: past those the server rightly refuses.
        if (returnsMade <= counts.salesInvoices / 5 * 4)
            saveFailures += failed;
        else
            std::printf("  the dataset's invoices ran out for returns: failures not counted at this scale\n");
    }
    if (!savesOnly) fullLoad(target, false, false);
    Bench::check("reads failed", readFailures, 0, "");
    Bench::check("saves and returns failed", saveFailures, 0, "");
    if (server) server->stop();
    return Bench::verdict();
}
