// Long lists to a peer on another machine: the server gzips answers of 64 KB and more for
// it. Per list: the compression in this process (one thread at zlib's fastest level, as the
// server did, and in pieces side by side as it does now) with the time a 1 Gbit/s link would
// then take; and, when the server is reached through an address that is not this machine's
// loopback (see link_compression.sh), the list fetched plain and gzip-compressed, read and
// unpacked as it arrives, from the request to the last unpacked byte.
#include "answer_compression.h"
#include "bench_checks.h"
#include "gzip_stream.h"
#include "plain_http.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {
double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The long lists, then short ones around where compression starts to pay: a list read in
// pieces (parties, packing lists), one made whole (accounts), a kept one (clients) and one
// near the least compressed size (suppliers).
const char *const kLists[] = {"/api/sales-invoices",
                              "/api/purchase-invoices",
                              "/api/client-transactions",
                              "/api/sales-returns",
                              "/api/books",
                              "/api/house-treasury",
                              "/api/quotations",
                              "/api/packing-lists",
                              "/api/clients",
                              "/api/accounts",
                              "/api/clients?isSupplier=false",
                              "/api/clients?isSupplier=true"};

// The whole link's rate: 1 Gbit/s, less Ethernet, IP and TCP framing (1,448 of 1,538 bytes).
constexpr double kLinkBytesPerMs = 1e9 / 8 / 1000 * 1448.0 / 1538.0;

struct Fetch
{
    double ms = 0;
    std::size_t wire = 0;
    std::size_t unpacked = 0;
    bool ok = false;
    bool gzipped = false; // the server may answer plain when it is too busy to compress
};

// One GET read to its end; gzip is unpacked as it arrives, as the client's network layer does.
Fetch fetch(const std::string &host, int port, const std::string &token, const char *path, bool gzip)
{
    Fetch f;
    auto client = PlainHttp::client(host, port, false, 300);
    // The bytes as they came: unpacked here, as they arrive.
    client->set_decompress(false);
    z_stream zs{};
    inflateInit2(&zs, 15 + 16);
    std::vector<unsigned char> out(1 << 20);
    const httplib::Headers headers{{"Authorization", "Bearer " + token},
                                   {"Accept-Encoding", gzip ? "gzip" : "identity"}};
    bool packed = false;
    const auto begin = Clock::now();
    auto res = client->Get(
        path, headers,
        [&](const httplib::Response &r) {
            packed = r.get_header_value("Content-Encoding") == "gzip";
            return true;
        },
        [&](const char *data, std::size_t n) {
            f.wire += n;
            if (!packed) {
                f.unpacked += n;
                return true;
            }
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
            zs.avail_in = uInt(n);
            while (zs.avail_in > 0) {
                zs.next_out = out.data();
                zs.avail_out = uInt(out.size());
                const int rc = inflate(&zs, Z_NO_FLUSH);
                f.unpacked += out.size() - zs.avail_out;
                if (rc == Z_STREAM_END) break;
                if (rc != Z_OK) return false;
            }
            return true;
        });
    f.ms = ms(Clock::now() - begin);
    f.ok = res && res->status == 200 && (gzip || !packed);
    f.gzipped = packed;
    inflateEnd(&zs);
    return f;
}

// Plain bytes fetched twice the same way: the fastest of each within a few hundredths, and a
// fifth of a millisecond (a new connection's own spread, all of a 0.1 MB answer's time).
constexpr double kSameBytesFloor = 0.95;
constexpr double kSameBytesJitterMs = 0.2;

double median(std::vector<double> v)
{
    return PlainHttp::percentile(std::move(v), 0.5);
}
} // namespace

int main(int argc, char **argv)
{
    std::string url, password;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--url" && i + 1 < argc)
            url = argv[++i];
        else if (arg == "--password" && i + 1 < argc)
            password = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: compression_bench --url http://HOST:PORT --password P [--runs N]\n");
            return 2;
        }
    }
    const auto hostAt = url.find("//") == std::string::npos ? 0 : url.find("//") + 2;
    const auto colon = url.rfind(':');
    if (url.empty() || colon == std::string::npos || colon < hostAt) {
        std::fprintf(stderr, "compression_bench: --url http://HOST:PORT is needed\n");
        return 2;
    }
    const std::string host = url.substr(hostAt, colon - hostAt);
    const int port = std::atoi(url.c_str() + colon + 1);
    std::string failure;
    const std::string token = PlainHttp::adminToken(host, port, password, failure);
    if (!failure.empty()) {
        std::fprintf(stderr, "compression_bench: %s\n", failure.c_str());
        return 1;
    }
    const bool remote = host.rfind("127.", 0) != 0 && host != "localhost" && host != "::1";

    std::printf("load average: %s\n", PlainHttp::loadAverage().c_str());
    std::printf("\nCompressed here, %d runs each, median (ms); on the link: the time a 1 Gbit/s link adds "
                "(%.0f MB/s of payload)\n",
                runs, kLinkBytesPerMs / 1000);
    std::printf("%-30s %9s %10s %9s %10s %9s %9s | %9s %11s %11s\n", "list", "plain MB", "1 thread", "MB/s",
                "in pieces", "MB/s", "gzip MB", "link plain", "link 1 thr.", "link pieces");
    auto client = PlainHttp::client(host, port, true, 300);
    for (const char *path : kLists) {
        auto res = client->Get(path, {{"Authorization", "Bearer " + token}, {"Accept-Encoding", "identity"}});
        if (!res || res->status != 200) {
            std::printf("%-30s failed\n", path + 4);
            continue;
        }
        const std::string &body = res->body;
        std::vector<double> one, pieces;
        std::size_t oneSize = 0, piecesSize = 0;
        for (int r = 0; r < runs; ++r) {
            auto t = Clock::now();
            oneSize = pubserver::archive::gzip(body, 1).size();
            one.push_back(ms(Clock::now() - t));
            t = Clock::now();
            piecesSize = pubserver::gzipAnswer(body).size();
            pieces.push_back(ms(Clock::now() - t));
        }
        const double mb = double(body.size()) / 1e6;
        const double oneMs = median(one), piecesMs = median(pieces);
        std::printf("%-30s %9.2f %10.1f %9.1f %10.1f %9.1f %9.2f | %9.1f %11.1f %11.1f\n", path + 4, mb, oneMs,
                    mb / oneMs * 1000, piecesMs, mb / piecesMs * 1000, double(piecesSize) / 1e6,
                    double(body.size()) / kLinkBytesPerMs, oneMs + double(oneSize) / kLinkBytesPerMs,
                    piecesMs + double(piecesSize) / kLinkBytesPerMs);
        std::fflush(stdout);
    }

    if (!remote) {
        std::printf("\nThe server is on this machine's loopback: it answers plain, nothing to fetch compressed.\n");
    } else {
        std::printf("\nFetched from %s, one new connection per request, %d runs each alternating, median (ms), "
                    "gzip unpacked as it arrives\n",
                    host.c_str(), runs);
        std::printf("%-30s %9s %9s %9s %9s %8s  %s\n", "list", "plain", "plain MB", "gzip", "gzip MB", "plain/gzip",
                    "asked for gzip, sent");
        for (const char *path : kLists) {
            std::vector<double> plain, packed, sentGzip, sentPlain;
            Fetch p, g;
            int failed = 0;
            int gzipped = 0;
            // Untimed first: a freshly started server answers its first computed lists (the
            // accounts' balances) two or three times slower, which would be timed as the
            // difference between two ways of asking for the same bytes.
            for (int w = 0; w < 3; ++w)
                fetch(host, port, token, path, w % 2 == 1);
            for (int r = 0; r < runs; ++r) {
                // Each first in turn: the answer before slows the next one down a little (the
                // server hands its memory back once an answer is written).
                if (r % 2 == 0) p = fetch(host, port, token, path, false);
                g = fetch(host, port, token, path, true);
                if (r % 2 == 1) p = fetch(host, port, token, path, false);
                gzipped += g.gzipped;
                if (p.ok) plain.push_back(p.ms);
                if (g.ok && g.unpacked == p.unpacked) {
                    packed.push_back(g.ms);
                    (g.gzipped ? sentGzip : sentPlain).push_back(g.ms);
                }
                failed += !p.ok + !(g.ok && g.unpacked == p.unpacked);
            }
            std::printf("%-30s %9.1f %9.2f %9.1f %9.2f %8.2f  gzip %d of %d%s\n", path + 4, median(plain),
                        double(p.wire) / 1e6, median(packed), double(g.wire) / 1e6,
                        median(plain) / std::max(median(packed), 1e-9), gzipped, runs, failed ? "  (failures)" : "");
            std::fflush(stdout);
            // Asking for gzip is never slower than asking for plain bytes, and nothing fails. The
            // answers sent gzip-compressed are compared by their median; those the server sent
            // plain (it may, run by run, as its cores are taken) went the same way as the plain
            // ones: on a busy machine their medians differ by its spread (0.86 to 1.25 at a load
            // of 20), so they are compared by their fastest fetch, which other work only slows.
            if (!plain.empty() && !sentGzip.empty())
                Bench::checkAtLeast((std::string("plain/gzip, ") + (path + 4)).c_str(),
                                    median(plain) / std::max(median(sentGzip), 1e-9), 1.0, "x");
            if (!plain.empty() && !sentPlain.empty())
                Bench::checkAtLeast((std::string("plain/gzip sent plain, fastest, ") + (path + 4)).c_str(),
                                    (*std::min_element(plain.begin(), plain.end()) + kSameBytesJitterMs)
                                        / std::max(*std::min_element(sentPlain.begin(), sentPlain.end()), 1e-9),
                                    kSameBytesFloor, "x");
            Bench::check((std::string("failed fetches, ") + (path + 4)).c_str(), failed, 0, "");
        }
    }
    std::printf("load average after: %s\n", PlainHttp::loadAverage().c_str());
    return Bench::verdict();
}
