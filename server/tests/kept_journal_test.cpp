// The journal's whole list kept in memory: served from there while nothing it is read from has
// changed, never older than the last write answered (on the connection that wrote or on
// another), with the validators and the encodings of a list read afresh, and within its bound.
#include "database.h"
#include "gzip_stream.h"
#include "kept_list.h"
#include "server_fixture.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace testing_server;
using namespace std::chrono_literals;

namespace {
// The accounting store's body of a manual entry: one debit and one credit line.
Json manualEntry(const std::string &id, double amount, const std::string &description = "قيد يدوي")
{
    Json entry{{"id", id},
               {"date", "2024-05-10 09:30:00.000"},
               {"description", description},
               {"reference", ""},
               {"referenceType", "manual"},
               {"isPosted", 1},
               {"type", "manual"},
               {"entryNumber", 0}};
    Json items =
        Json::array({Json{{"id", id + "-d"}, {"accountId", "acc_general_expense"}, {"debit", amount}, {"credit", 0}},
                     Json{{"id", id + "-c"}, {"accountId", "acc_cash"}, {"debit", 0}, {"credit", amount}}});
    return Json{{"entry", entry}, {"items", items}};
}

struct Answer
{
    int status = 0;
    std::string body; // as it came: unchunked, not unpacked
    httplib::Headers headers;

    std::string header(const char *name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    // Sent whole with its length, from memory: a list read afresh goes in pieces here.
    bool kept() const { return !header("Content-Length").empty() && header("Transfer-Encoding").empty(); }
    Json json() const { return Json::parse(body); }
};

// One kept-alive connection to the server, as the desktop client keeps one.
class Link
{
public:
    Link(int port, const std::string &token) : client_("127.0.0.1", port)
    {
        client_.set_keep_alive(true);
        client_.set_read_timeout(120s);
        client_.set_decompress(false);
        client_.set_bearer_token_auth(token.c_str());
    }
    Answer journal(const std::string &accepted = "identity", const std::string &validator = "")
    {
        httplib::Headers headers{{"Accept-Encoding", accepted}};
        if (!validator.empty()) headers.emplace("If-None-Match", validator);
        auto result = client_.Get("/api/journal-entries", headers);
        if (!result) {
            ADD_FAILURE() << "no answer to the journal";
            return {};
        }
        return Answer{result->status, result->body, result->headers};
    }
    int send(const std::string &method, const std::string &path, const Json &body = nullptr)
    {
        const std::string text = body.is_null() ? std::string() : body.dump();
        httplib::Result result = method == "POST"  ? client_.Post("/api" + path, text, "application/json")
                                 : method == "PUT" ? client_.Put("/api" + path, text, "application/json")
                                                   : client_.Delete("/api" + path);
        return result ? result->status : 0;
    }
    // Asks until the journal comes kept; that answer, or the last one after a while.
    Answer keptJournal()
    {
        const auto until = std::chrono::steady_clock::now() + kSlowdown * 20s;
        for (;;) {
            Answer answer = journal();
            if (answer.kept() || std::chrono::steady_clock::now() > until) {
                EXPECT_TRUE(answer.kept()) << "the journal was never kept";
                return answer;
            }
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    httplib::Client client_;
};

const Json *entryOf(const Json &journal, const std::string &id)
{
    for (const Json &entry : journal)
        if (entry.at("id") == id) return &entry;
    return nullptr;
}

class KeptJournalTest : public ServerTest
{
protected:
    void adjust(pubserver::ServerConfig &c) override
    {
        // Read afresh, a list goes out in pieces; kept, whole with its length.
        c.answerPieceSize = 1024;
        c.keptListQuiet = 20ms;
    }
    void SetUp() override
    {
        ServerTest::SetUp();
        token = login("admin", kAdminPassword);
        // Longer than a piece.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(post("/journal-entries", manualEntry("e-" + std::to_string(i), 10.0 + i)).status, 201);
    }
    Link link() { return Link(server->port(), token); }
};

// The kept lists' table of these tests: its values in order, as a list of strings.
pubserver::ListElements rowsOfT(pubserver::Connection &c)
{
    auto row = std::make_shared<pubserver::Statement>(c.query("SELECT v FROM t ORDER BY rowid"));
    return [row](std::string &out) {
        if (!row->step()) return false;
        out += '"' + row->text(0) + '"';
        return true;
    };
}

void writeToT(pubserver::Database &db, const std::string &value)
{
    auto lease = db.acquire(pubserver::Database::Use::Writing);
    pubserver::Transaction tx(*lease);
    lease->run("INSERT INTO t (v) VALUES (?)", value);
    tx.commit();
}
} // namespace

// Each write is checked right after it is answered, on its own connection and on another, while
// the journal before it is kept; a write elsewhere leaves the kept journal served.
TEST_F(KeptJournalTest, AListAskedAfterAWriteHoldsItOnEveryConnection)
{
    Link writer = link();
    Link other = link();
    struct Case
    {
        const char *what;
        std::function<int()> write;
        std::function<bool(const Json &journal)> shows;
        bool changesJournal = true;
    };
    const Case cases[] = {
        {"a manual entry added", [&] { return writer.send("POST", "/journal-entries", manualEntry("e-new", 75.0)); },
         [](const Json &j) { return entryOf(j, "e-new") != nullptr; }},
        {"its amount changed", [&] { return writer.send("PUT", "/journal-entries/e-new", manualEntry("e-new", 80.5)); },
         [](const Json &j) {
             const Json *e = entryOf(j, "e-new");
             return e && e->at("items").at(0).at("debit") == 80.5;
         }},
        {"it deleted", [&] { return writer.send("DELETE", "/journal-entries/e-new"); },
         [](const Json &j) { return entryOf(j, "e-new") == nullptr; }},
        {"a treasury movement posted",
         [&] {
             return writer.send("POST", "/house-treasury", treasuryMovement("h-1", "إيراد", 50.0, "2024-05-02 09:00"));
         },
         [](const Json &j) {
             for (const Json &e : j)
                 if (e.at("referenceId") == "h-1") return true;
             return false;
         }},
        {"a category added",
         [&] {
             return writer.send("POST", "/books/categories", Json{{"id", "cat-1"}, {"name", "شعر"}});
         },
         [](const Json &j) { return entryOf(j, "e-0") != nullptr; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer before = writer.keptJournal();
        const int status = c.write();
        ASSERT_TRUE(status == 200 || status == 201) << status;
        const Answer same = writer.journal();
        const Answer another = other.journal();
        ASSERT_EQ(same.status, 200);
        ASSERT_EQ(another.status, 200);
        EXPECT_TRUE(c.shows(same.json())) << same.body;
        EXPECT_TRUE(c.shows(another.json())) << another.body;
        EXPECT_EQ(same.json(), another.json());
        if (c.changesJournal) {
            EXPECT_NE(same.json(), before.json());
        } else {
            EXPECT_TRUE(another.kept()) << "a write to another table dropped the kept journal";
            EXPECT_EQ(another.body, before.body);
        }
    }
}

// Writes and lists in quick turns, while the journal is read again in the background after
// each: every list holds every entry written before it was asked for.
TEST_F(KeptJournalTest, ListsRightAfterWritesMissNoEntry)
{
    Link writer = link();
    Link other = link();
    writer.keptJournal();
    int kept = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(writer.send("POST", "/journal-entries", manualEntry("q-" + std::to_string(i), 1.0 + i)), 201);
        // Now and then after a pause, so that some lists come from a reading kept meanwhile.
        if (i % 4 == 3) std::this_thread::sleep_for(60ms);
        const Answer answer = (i % 2 ? other : writer).journal();
        ASSERT_EQ(answer.status, 200);
        kept += answer.kept();
        const Json journal = answer.json();
        EXPECT_EQ(journal.size(), std::size_t(3 + i + 1));
        for (int k = 0; k <= i; ++k)
            EXPECT_NE(entryOf(journal, "q-" + std::to_string(k)), nullptr) << "q-" << k;
    }
    std::cout << "[ measured ] " << kept << " of 40 lists right after a write came kept\n";
}

TEST_F(KeptJournalTest, AKeptJournalAnswersItsValidatorAsAListReadAfresh)
{
    Link a = link();
    const Answer kept = a.keptJournal();
    const std::string validator = kept.header("ETag");
    ASSERT_FALSE(validator.empty());
    const Answer unchanged = a.journal("identity", validator);
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_EQ(unchanged.body, "");

    ASSERT_EQ(a.send("POST", "/journal-entries", manualEntry("e-9", 9.0)), 201);
    const Answer changed = a.journal("identity", validator);
    ASSERT_EQ(changed.status, 200);
    EXPECT_NE(changed.header("ETag"), validator);
    EXPECT_NE(entryOf(changed.json(), "e-9"), nullptr);
    // Kept again at the same versions: the same validator, and the same bytes.
    const Answer keptAgain = a.keptJournal();
    EXPECT_EQ(keptAgain.header("ETag"), changed.header("ETag"));
    EXPECT_EQ(keptAgain.body, changed.body);
    EXPECT_EQ(a.journal("identity", changed.header("ETag")).status, 304);
}

// Plain and gzip askers, from memory and afresh, get the same list; longer than the bound it is
// never kept, and still whole.
TEST_F(KeptJournalTest, EveryAskerGetsTheSameBytesKeptOrNot)
{
    // About 600 KB of journal: long enough to be compressed, kept or read afresh.
    const std::string description(6000, 'd');
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(post("/journal-entries", manualEntry("g-" + std::to_string(i), 1.0 + i, description)).status, 201);
    struct Case
    {
        const char *what;
        std::size_t bound;
        bool kept;
    };
    std::string plainBytes;
    for (const Case c : {Case{"kept", 64 * 1024 * 1024, true}, Case{"never kept", 0, false},
                         Case{"longer than the bound", 100 * 1024, false}}) {
        SCOPED_TRACE(c.what);
        stopServer();
        config.keptJournalBytes = c.bound;
        config.compressLoopback = true;
        config.spareCores = [] { return 4u; };
        startServer();
        token = login("admin", kAdminPassword);
        Link a = link();
        if (c.kept) a.keptJournal();
        // A second reading of an unkept journal is as the first.
        for (int round = 0; round < 2; ++round) {
            const Answer plain = a.journal("identity");
            const Answer packed = a.journal("gzip, deflate, br");
            ASSERT_EQ(plain.status, 200);
            ASSERT_EQ(packed.status, 200);
            EXPECT_EQ(plain.kept(), c.kept);
            EXPECT_EQ(packed.kept(), c.kept);
            EXPECT_EQ(plain.header("Content-Encoding"), "");
            EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
            EXPECT_TRUE(pubserver::archive::gunzip(packed.body, 64 * 1024 * 1024) == plain.body);
            EXPECT_EQ(plain.json().size(), 103u);
            if (plainBytes.empty()) plainBytes = plain.body;
            EXPECT_TRUE(plain.body == plainBytes) << "the bytes differ from the kept journal's";
        }
    }
}

// The answer a sender still holds is never the room of the next reading.
TEST(KeptListTest, AnAnswerStillHeldIsNeverWrittenOver)
{
    const std::filesystem::path dir = makeTempDir();
    const std::filesystem::path file = dir / "kept.sqlite3";
    {
        pubserver::Connection setup(file);
        setup.exec("PRAGMA journal_mode = WAL; CREATE TABLE t (v TEXT NOT NULL);");
    }
    {
        pubserver::Database db(file);
        const auto write = [&db](const std::string &value) { writeToT(db, value); };
        const pubserver::ListRows rows = rowsOfT;
        pubserver::KeptList list(db, {"t"}, rows, {1024 * 1024, 0ms, 20ms});
        const auto kept = [&list] {
            const auto until = std::chrono::steady_clock::now() + kSlowdown * 10s;
            auto answer = list.current();
            for (; !answer && std::chrono::steady_clock::now() < until; answer = list.current())
                std::this_thread::sleep_for(2ms);
            return answer;
        };
        write("a");
        list.keepInBackground();
        std::vector<std::shared_ptr<const pubserver::KeptAnswer>> held;
        std::string expected = "[\"a\"";
        for (const char *next : {"b", "c", "d"}) {
            SCOPED_TRACE(next);
            held.push_back(kept());
            ASSERT_TRUE(held.back());
            EXPECT_EQ(held.back()->plain(), expected + "]");
            // Let the last but one go: its room may be taken again, the last's may not.
            if (held.size() >= 2) held[held.size() - 2].reset();
            write(next);
            expected += std::string(",\"") + next + "\"";
            // Never the answer from before the write; on a busy machine the keeper may already
            // have read the list again, with the write.
            if (const auto after = list.current()) {
                EXPECT_EQ(after->plain(), expected + "]") << "served after a write";
            }
        }
        ASSERT_TRUE(kept());
        EXPECT_EQ(kept()->plain(), expected + "]");
        EXPECT_EQ(held.back()->plain(), "[\"a\",\"b\",\"c\"]");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The list asked for while it is being read, by the keeper or by another request, is read
// once: every asker gets the same bytes. A reading begun before a write the asker must see is
// not served to it, nor is one the keeper does not hand over in time waited for.
TEST(KeptListTest, AListAskedForWhileItIsReadIsReadOnce)
{
    struct Case
    {
        const char *what;
        bool keeper; // reading in the background when the requests come
        bool writeFirst; // a write answered after the keeper began, before the requests
        bool keeperStalls; // the keeper's reading does not come to a step's end for a while
        int askers;
        std::uint64_t readings;
    };
    const Case cases[] = {
        {"the keeper's reading taken over", true, false, false, 3, 1},
        {"a request's reading awaited", false, false, false, 3, 1},
        {"the keeper's reading older than a write", true, true, false, 2, 2},
        {"the keeper stalled", true, false, true, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path dir = makeTempDir();
        const std::filesystem::path file = dir / "kept.sqlite3";
        {
            pubserver::Connection setup(file);
            setup.exec("PRAGMA journal_mode = WAL; CREATE TABLE t (v TEXT NOT NULL);");
            for (int i = 0; i < 200; ++i)
                setup.exec("INSERT INTO t (v) VALUES ('r" + std::to_string(i) + "')");
        }
        {
            pubserver::Database db(file);
            std::atomic<int> rowsAsked{0};
            std::atomic<int> stepped{0}; // rows read, by any reading
            std::atomic<bool> askersDone{false};
            std::atomic<bool> stalling{false}; // the stalling keeper is held in its first row
            // Slow rows: the askers come while a reading is under way. A stalling keeper holds
            // its first row until the askers have their answers (or a long while), however
            // slowly the machine runs.
            const pubserver::ListRows rows = [&](pubserver::Connection &connection) {
                const bool stalls = ++rowsAsked == 1 && c.keeperStalls;
                auto row = std::make_shared<pubserver::Statement>(connection.query("SELECT v FROM t ORDER BY rowid"));
                return [row, stalls, first = true, &stepped, &askersDone, &stalling](std::string &out) mutable {
                    if (stalls && first) {
                        stalling = true;
                        const auto until = std::chrono::steady_clock::now() + kSlowdown * 10s;
                        while (!askersDone && std::chrono::steady_clock::now() < until)
                            std::this_thread::sleep_for(1ms);
                    }
                    first = false;
                    std::this_thread::sleep_for(1ms);
                    if (!row->step()) return false;
                    ++stepped;
                    out += '"' + row->text(0) + '"';
                    return true;
                };
            };
            const auto handOver = c.keeperStalls ? 5ms : kSlowdown * 10000ms;
            pubserver::KeptList list(db, {"t"}, rows, {1024 * 1024, 0ms, handOver});
            if (c.keeper) {
                list.keepInBackground();
                const auto until = std::chrono::steady_clock::now() + kSlowdown * 10s;
                while (list.readingsBegun() == 0 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
                ASSERT_EQ(list.readingsBegun(), 1u);
            }
            // Held in its first row before the askers come; on a busy machine the keeper could
            // still be on its way there, and handed its reading to the first of them.
            if (c.keeperStalls) {
                const auto until = std::chrono::steady_clock::now() + kSlowdown * 10s;
                while (!stalling && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
                ASSERT_TRUE(stalling.load());
            }
            // The keeper's reading has its view of the table (its first row read) before the write.
            if (c.writeFirst) {
                const auto until = std::chrono::steady_clock::now() + kSlowdown * 10s;
                while (stepped == 0 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
                ASSERT_GT(stepped.load(), 0);
            }
            if (c.writeFirst) writeToT(db, "written");
            std::vector<std::string> answers(std::size_t(c.askers));
            {
                std::vector<std::jthread> askers;
                for (int i = 0; i < c.askers; ++i)
                    askers.emplace_back([&list, &answers, i] {
                        const auto answer = list.answer();
                        answers[std::size_t(i)] = answer ? answer->plain() : "none";
                    });
            }
            askersDone = true;
            const pubserver::Json first = pubserver::Json::parse(answers[0]);
            EXPECT_EQ(first.size(), c.writeFirst ? 201u : 200u);
            EXPECT_EQ(first.back(), c.writeFirst ? "written" : "r199");
            for (const std::string &answer : answers)
                EXPECT_EQ(answer, answers[0]);
            EXPECT_EQ(list.readingsBegun(), c.readings);
            EXPECT_EQ(rowsAsked.load(), int(c.readings));
            ASSERT_TRUE(list.current());
            EXPECT_EQ(list.current()->plain(), answers[0]) << "kept as served";
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

// On a disk short of room the log is cut after every commit: the keeper, whose reading at
// the lowest priority would hold the log back for as long as a busy machine leaves it unrun,
// begins none until there is room again. A request still reads the list.
TEST(KeptListTest, NoReadingInTheBackgroundWhileTheDiskIsShortOfRoom)
{
    const std::filesystem::path dir = makeTempDir();
    const std::filesystem::path file = dir / "kept.sqlite3";
    {
        pubserver::Connection setup(file);
        setup.exec("PRAGMA journal_mode = WAL; CREATE TABLE t (v TEXT NOT NULL); INSERT INTO t (v) VALUES ('r');");
    }
    {
        pubserver::Database db(file);
        std::atomic<bool> tight{true};
        db.cutLogWhen([&tight](std::uint64_t) { return tight.load(); });
        const pubserver::ListRows rows = rowsOfT;
        pubserver::KeptList list(db, {"t"}, rows, {1024 * 1024, 0ms, kSlowdown * 10000ms});
        list.keepInBackground();
        // Unchecked, the keeper begins within milliseconds.
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(list.readingsBegun(), 0u) << "a reading begun in the background on a tight disk";
        const auto answer = list.answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->plain(), "[\"r\"]");

        // With room again, the keeper reads the list when it changes.
        tight = false;
        writeToT(db, "s");
        const auto until = std::chrono::steady_clock::now() + kSlowdown * 10s;
        while (list.readingsBegun() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(list.readingsBegun(), 2u);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
