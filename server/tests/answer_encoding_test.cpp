// How answers travel: large lists gzip-compressed at a fast level to a peer that asks for it
// while the server has cores to spare (never Brotli, which the desktop client also offers),
// small answers plain, and plain to a
// peer on this machine unless told otherwise; long lists in pieces while they are read, with
// the bytes of the whole answer.
#include "answer_compression.h"
#include "cores.h"
#include "gzip_stream.h"
#include "http_support.h"
#include "server_fixture.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

using namespace testing_server;

namespace {
struct RawAnswer
{
    std::string head;
    std::string body;
};

RawAnswer rawGet(int port, const std::string &path, const std::string &token,
                 const std::string &accepted = "zstd, br, gzip, deflate")
{
    RawConnection connection(port);
    EXPECT_TRUE(connection.send("GET /api" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token
                                + "\r\nAccept-Encoding: " + accepted + "\r\nConnection: close\r\n\r\n"));
    const std::string answer = connection.readAll(std::chrono::seconds(5));
    const std::size_t split = answer.find("\r\n\r\n");
    if (split == std::string::npos) return {answer, {}};
    return {answer.substr(0, split), answer.substr(split + 4)};
}

class AnswerEncodingTest : public ServerTest
{
protected:
    void fillParties()
    {
        token = login("admin", kAdminPassword);
        // About 300 KiB of list: long enough to be worth compressing.
        for (int i = 0; i < 400; ++i) {
            Json party = client("c-" + std::to_string(i), "مكتبة النشر والتوزيع رقم " + std::to_string(i));
            party["address"] = std::string(500, 'x');
            ASSERT_EQ(post("/clients", party).status, 201);
        }
    }
};

class CompressingAnswersTest : public AnswerEncodingTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        c.compressLoopback = true;
        // Whatever else runs on the machine meanwhile.
        c.spareCores = [] { return 4u; };
    }
};
} // namespace

TEST_F(CompressingAnswersTest, LargeListsGoOutAsGzipNeverBrotli)
{
    fillParties();
    const RawAnswer list = rawGet(server->port(), "/clients?isSupplier=false", token);
    EXPECT_NE(list.head.find("Content-Encoding: gzip"), std::string::npos) << list.head;
    EXPECT_EQ(list.head.find(": br"), std::string::npos) << list.head;
    const Json plain = get("/clients?isSupplier=false").json();
    EXPECT_EQ(Json::parse(pubserver::archive::gunzip(list.body, 64 * 1024 * 1024)), plain);
    EXPECT_LT(list.body.size(), plain.dump().size() / 3);

    // Under the threshold plain: the bytes saved would not pay for unpacking them.
    for (int i = 0; i < 150; ++i) {
        Json party = client("s-" + std::to_string(i), "مطبعة رقم " + std::to_string(i), true);
        party["address"] = std::string(500, 'x');
        ASSERT_EQ(post("/clients", party).status, 201);
    }
    ASSERT_GT(get("/clients?isSupplier=true").body.size(), std::size_t(64 * 1024));
    const RawAnswer suppliers = rawGet(server->port(), "/clients?isSupplier=true", token);
    EXPECT_EQ(suppliers.head.find("Content-Encoding"), std::string::npos) << suppliers.head;
    const RawAnswer small = rawGet(server->port(), "/books", token);
    EXPECT_EQ(small.head.find("Content-Encoding"), std::string::npos) << small.head;
    EXPECT_EQ(small.body, "[]");
}

// A kept list is compressed once and its gzip form sent again, until a write changes the list.
TEST_F(CompressingAnswersTest, KeptListsSendTheirGzipFormUntilAWrite)
{
    fillParties();
    const RawAnswer first = rawGet(server->port(), "/clients?isSupplier=false", token);
    const RawAnswer again = rawGet(server->port(), "/clients?isSupplier=false", token);
    ASSERT_NE(again.head.find("Content-Encoding: gzip"), std::string::npos) << again.head;
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(Json::parse(pubserver::archive::gunzip(again.body, 64 * 1024 * 1024)),
              get("/clients?isSupplier=false").json());

    ASSERT_EQ(post("/clients", client("c-new", "مكتبة أضيفت بعد الحفظ")).status, 201);
    const RawAnswer after = rawGet(server->port(), "/clients?isSupplier=false", token);
    ASSERT_NE(after.head.find("Content-Encoding: gzip"), std::string::npos) << after.head;
    const Json list = Json::parse(pubserver::archive::gunzip(after.body, 64 * 1024 * 1024));
    EXPECT_EQ(list.size(), 401u);
    EXPECT_EQ(list, get("/clients?isSupplier=false").json());
}

TEST_F(AnswerEncodingTest, PeersOnThisMachineGetPlainAnswers)
{
    fillParties();
    const RawAnswer list = rawGet(server->port(), "/clients?isSupplier=false", token);
    EXPECT_EQ(list.head.find("Content-Encoding"), std::string::npos) << list.head;
    EXPECT_EQ(Json::parse(list.body), get("/clients?isSupplier=false").json());
}

namespace {
// The body of a chunked answer, pieces joined; "" when the framing is broken.
std::string unchunked(const std::string &body)
{
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t lineEnd = body.find("\r\n", at);
        if (lineEnd == std::string::npos) return {};
        const std::size_t size = std::stoul(body.substr(at, lineEnd - at), nullptr, 16);
        at = lineEnd + 2;
        if (size == 0) return body.compare(at, std::string::npos, "\r\n") == 0 ? out : std::string();
        if (body.size() < at + size + 2 || body.compare(at + size, 2, "\r\n") != 0) return {};
        out.append(body, at, size);
        at += size + 2;
    }
}

// Every list the desktop client loads whole, and the journal.
const char *const kWholeLists[] =
    {"/books/categories",        "/books",          "/clients",           "/clients?isSupplier=false",
     "/clients?isSupplier=true", "/sales-invoices", "/purchase-invoices", "/client-transactions",
     "/house-treasury",          "/journal-entries"};

class PiecedAnswersTest : public ServerTest
{
protected:
    // Records whose texts need escapes in JSON: quotes, backslash, line break, tab, a control
    // character, Arabic.
    void addRecords(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            const std::string n = std::to_string(i);
            const std::string name = "\"كتاب\" \\ رقم\n" + n + "\t\x01 ✓";
            ASSERT_EQ(post("/books", book("b-" + n, name, 10)).status, 201);
            ASSERT_EQ(post("/clients", client("c-" + n, "مكتبة \"" + n + "\"\\", i % 2 == 1)).status, 201);
            Json line = saleLine("si-" + n + "-l1", "b-" + n, 1);
            line["invoiceId"] = "si-" + n;
            const Json invoice{{"id", "si-" + n},      {"invoiceNumber", i + 1}, {"date", "2024-05-01 10:00"},
                               {"clientId", "c-" + n}, {"clientName", name},     {"netTotal", 100.0},
                               {"isCash", 0}};
            ASSERT_EQ(post("/sales-invoices", Json{{"invoice", invoice}, {"items", Json::array({line})}}).status, 201);
            const Json movement{{"id", "h-" + n},          {"type", "إيراد"},
                                {"amount", 12.5 + i},      {"date", "2024-05-02 09:00"},
                                {"description", name},     {"balanceAfter", 0.0},
                                {"currencyName", nullptr}, {"accountId", nullptr},
                                {"clientId", "c-" + n},    {"clientname", name}};
            ASSERT_EQ(post("/house-treasury", movement).status, 201);
        }
    }

    // The raw answers of every list from a server over the same folder answering in pieces
    // of `pieceSize` bytes (the journal read afresh too, not kept: kept_journal_test.cpp).
    std::map<std::string, RawAnswer> answersInPiecesOf(std::size_t pieceSize)
    {
        stopServer();
        config.answerPieceSize = pieceSize;
        config.keptJournalBytes = 0;
        startServer();
        token = login("admin", kAdminPassword);
        std::map<std::string, RawAnswer> answers;
        for (const char *path : kWholeLists)
            answers[path] = rawGet(server->port(), path, token);
        return answers;
    }
};
} // namespace

TEST_F(PiecedAnswersTest, ListsInPiecesHoldTheBytesOfTheWholeAnswer)
{
    // No record, one, several.
    int held = 0;
    for (const int records : {0, 1, 4}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        addRecords(held, records);
        held = records;
        auto whole = answersInPiecesOf(1024 * 1024);
        auto pieces = answersInPiecesOf(1); // every element a piece of its own
        for (const char *path : kWholeLists) {
            SCOPED_TRACE(path);
            EXPECT_EQ(statusOf(whole[path].head), 200);
            EXPECT_NE(whole[path].head.find("Content-Length: "), std::string::npos) << whole[path].head;
            EXPECT_EQ(statusOf(pieces[path].head), 200);
            EXPECT_NE(pieces[path].head.find("Content-Type: application/json; charset=utf-8"), std::string::npos);
            // The parties' filtered lists, the books, the categories and the house treasury are
            // kept whole between requests, and go so.
            const std::string_view p(path);
            if (p.starts_with("/clients?") || p.starts_with("/books") || p == "/house-treasury") {
                EXPECT_NE(pieces[path].head.find("Content-Length: "), std::string::npos) << pieces[path].head;
                EXPECT_EQ(pieces[path].body, whole[path].body);
                continue;
            }
            EXPECT_NE(pieces[path].head.find("Transfer-Encoding: chunked"), std::string::npos) << pieces[path].head;
            EXPECT_EQ(unchunked(pieces[path].body), whole[path].body);
            const Json list = Json::parse(whole[path].body, nullptr, false);
            ASSERT_TRUE(list.is_array()) << whole[path].body;
        }
        EXPECT_EQ(Json::parse(whole["/books"].body).size(), std::size_t(records));
        EXPECT_EQ(Json::parse(whole["/clients?isSupplier=true"].body).size(), std::size_t(records / 2));
        EXPECT_EQ(Json::parse(whole["/house-treasury"].body).size(), std::size_t(records));
    }
}

TEST_F(PiecedAnswersTest, CompressedListsStillGoWhole)
{
    addRecords(0, 3);
    stopServer();
    config.answerPieceSize = 1;
    config.compressLoopback = true;
    config.spareCores = [] { return 4u; };
    startServer();
    token = login("admin", kAdminPassword);
    // Under the compression threshold: whole and plain; then above it: whole and gzip.
    const RawAnswer small = rawGet(server->port(), "/books", token);
    EXPECT_EQ(small.head.find("Transfer-Encoding"), std::string::npos) << small.head;
    EXPECT_EQ(small.head.find("Content-Encoding"), std::string::npos) << small.head;
    EXPECT_EQ(Json::parse(small.body).size(), 3u);
    for (int i = 0; i < 400; ++i) {
        Json party = client("r-" + std::to_string(i), "مكتبة النشر والتوزيع رقم " + std::to_string(i));
        party["address"] = std::string(500, 'x');
        ASSERT_EQ(post("/clients", party).status, 201);
    }
    const RawAnswer large = rawGet(server->port(), "/clients?isSupplier=false", token);
    EXPECT_EQ(large.head.find("Transfer-Encoding"), std::string::npos) << large.head;
    EXPECT_NE(large.head.find("Content-Encoding: gzip"), std::string::npos) << large.head;
    EXPECT_EQ(Json::parse(pubserver::archive::gunzip(large.body, 64 * 1024 * 1024)).size(), 402u);
}

// With fewer than two cores to spare, a list longer than one compressed piece goes plain, in
// pieces: its compression would take longer than a fast link takes to carry it. A kept list is
// still compressed, once, on the answering thread; with cores to spare the long list is
// compressed too.
TEST_F(PiecedAnswersTest, LongListsGoPlainWhileNoCoreIsSpare)
{
    stopServer();
    config.compressLoopback = true;
    std::atomic<unsigned> spare{1};
    config.spareCores = [&spare] { return spare.load(); };
    startServer();
    token = login("admin", kAdminPassword);
    const std::string address(3000, 'x');
    for (int i = 0; i < 400; ++i) {
        Json party = client("p-" + std::to_string(i), "مكتبة " + std::to_string(i), i % 4 == 0);
        party["address"] = address;
        ASSERT_EQ(post("/clients", party).status, 201);
    }
    const Json all = get("/clients").json();
    ASSERT_GT(all.dump().size(), pubserver::kAnswerGzipPiece);

    const RawAnswer busy = rawGet(server->port(), "/clients", token);
    EXPECT_EQ(statusOf(busy.head), 200);
    EXPECT_EQ(busy.head.find("Content-Encoding"), std::string::npos) << busy.head;
    EXPECT_NE(busy.head.find("Transfer-Encoding: chunked"), std::string::npos) << busy.head;
    EXPECT_EQ(Json::parse(unchunked(busy.body)), all);
    // Sent as to a peer that asked for plain bytes. Where the pieces are cut depends on how fast
    // the client takes them, so the bytes they carry are compared, not their framing.
    const RawAnswer plain = rawGet(server->port(), "/clients", token, "identity");
    EXPECT_EQ(plain.head.find("Content-Encoding"), std::string::npos) << plain.head;
    EXPECT_TRUE(unchunked(busy.body) == unchunked(plain.body));

    const RawAnswer shorter = rawGet(server->port(), "/clients?isSupplier=true", token);
    EXPECT_NE(shorter.head.find("Content-Encoding: gzip"), std::string::npos) << shorter.head;
    EXPECT_EQ(Json::parse(pubserver::archive::gunzip(shorter.body, 64 * 1024 * 1024)).size(), 100u);

    spare = 4;
    const RawAnswer idle = rawGet(server->port(), "/clients", token);
    EXPECT_NE(idle.head.find("Content-Encoding: gzip"), std::string::npos) << idle.head;
    EXPECT_EQ(Json::parse(pubserver::archive::gunzip(unchunked(idle.body), 64 * 1024 * 1024)), all);
}

// The choice itself: plain to a peer that did not ask or sits on this machine, and for a short
// answer; a longer one compressed only with two cores or more to spare, on at most those; a
// kept one (from a shorter length on) in any case, once.
TEST(GzipChoiceTest, ByLengthSpareCoresAndPeer)
{
    using pubserver::AnswerFacts;
    const unsigned most = pubserver::answerCompressionThreads();
    struct Case
    {
        const char *what;
        std::size_t bytes;
        bool whole;
        unsigned spare;
        bool takesGzip;
        bool local;
        unsigned threads; // 0: plain
        bool kept = false;
    };
    const Case cases[] = {
        {"asked plain", 4 << 20, true, 8, false, false, 0},
        {"peer on this machine", 4 << 20, true, 8, true, true, 0},
        {"short answer, cores to spare", 420 << 10, true, 8, true, false, 0},
        {"just under the threshold", pubserver::kGzipFrom - 1, true, 8, true, false, 0},
        {"at the threshold, two spare", pubserver::kGzipFrom, true, 2, true, false, std::min(2u, most)},
        {"long whole answer, one spare", 1 << 20, true, 1, true, false, 0},
        {"long whole answer, three spare", 1 << 20, true, 3, true, false, std::min(3u, most)},
        {"list being read, none spare", 512 << 10, false, 0, true, false, 0},
        {"list being read, one spare", 512 << 10, false, 1, true, false, 0},
        {"list being read, two spare", 512 << 10, false, 2, true, false, std::min(2u, most)},
        {"list being read, many spare", 512 << 10, false, 64, true, false, most},
        {"short kept answer", 100 << 10, true, 8, true, false, 0, true},
        {"kept answer, none spare", 300 << 10, true, 0, true, false, 1, true},
        {"kept answer, one spare", 300 << 10, true, 1, true, false, 1, true},
        {"kept answer, several spare", 300 << 10, true, 3, true, false, std::min(3u, most), true},
        {"kept answer, peer on this machine", 300 << 10, true, 8, true, true, 0, true},
        {"kept answer, asked plain", 300 << 10, true, 8, false, false, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AnswerFacts facts;
        facts.bytes = c.bytes;
        facts.whole = c.whole;
        facts.spareCores = c.spare;
        facts.peerTakesGzip = c.takesGzip;
        facts.peerOnThisMachine = c.local;
        facts.kept = c.kept;
        const pubserver::GzipChoice choice = pubserver::chooseGzip(facts);
        EXPECT_EQ(choice.gzip, c.threads > 0);
        EXPECT_EQ(choice.threads, c.threads);
    }
}

// Spare cores are the server's own: a thread marked working takes one, and none are left once
// all are taken.
TEST(GzipChoiceTest, SpareCoresCountTheServersWorkingThreads)
{
    using pubserver::BusyCore, pubserver::spareCores, pubserver::usableCores;
    const unsigned usable = usableCores();
    ASSERT_GE(usable, 1u);
    EXPECT_LE(spareCores(), usable);
    std::vector<std::unique_ptr<BusyCore>> working;
    for (unsigned i = 0; i < usable; ++i)
        working.push_back(std::make_unique<BusyCore>());
    EXPECT_EQ(spareCores(), 0u);
    const unsigned marked = BusyCore::count();
    working.pop_back();
    EXPECT_EQ(BusyCore::count(), marked - 1);
}
