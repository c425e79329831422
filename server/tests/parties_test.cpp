// Clients and suppliers.
#include "server_fixture.h"

#include <sqlite3.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace testing_server;
using pubserver::Json;

namespace {
// Runs SQL on the stopped server's file; with `plan`, SQLite's plan of the one query instead.
std::string partiesSql(const std::filesystem::path &file, const std::string &sql, bool plan = false)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string out;
    if (plan) {
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr), SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)) + std::string(";");
        sqlite3_finalize(stmt);
    } else {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return out;
}
} // namespace

class PartiesTest : public ServerTest
{};

TEST_F(PartiesTest, ClientsAndSuppliersAreListedByTheirFlag)
{
    const Json c1 = client("c-1", "مكتبة الشروق");
    const Json s1 = client("s-1", "مطبعة النور", true);
    Json odd = client("c-2", "عميل", false);
    odd["isSupplier"] = true; // the client's rule: only the number 1 makes a supplier
    for (const Json &c : {c1, s1, odd})
        ASSERT_EQ(post("/clients", c).status, 201);

    EXPECT_EQ(get("/clients?isSupplier=false").json(), Json::array({c1, odd}));
    EXPECT_EQ(get("/clients?isSupplier=true").json(), Json::array({s1}));

    Json renamed = c1;
    renamed["companyName"] = "مكتبة الشروق الجديدة";
    renamed["isWhatsApp1"] = 0;
    EXPECT_EQ(put("/clients/c-1", renamed).status, 200);
    EXPECT_EQ(get("/clients?isSupplier=false").json()[0], renamed);
    EXPECT_EQ(del("/clients/s-1").status, 200);
    EXPECT_EQ(get("/clients?isSupplier=true").json(), Json::array());
    EXPECT_EQ(del("/clients/s-1").status, 404);
    EXPECT_EQ(put("/clients/s-1", s1).status, 404);
    EXPECT_EQ(post("/clients", c1).status, 409);
}

// The flag the lists are filtered by is kept beside each party, on a new file and on one of
// the version before (filled in from the stored bodies on start); every spelling of the flag
// lands on the side the client's rule gives it, also after a party changed sides, and the
// filtered list reads no other party's row.
TEST_F(PartiesTest, FilteredListsReadTheKeptFlagAlsoAfterAnUpgrade)
{
    struct Case
    {
        const char *id;
        Json flag;
        bool supplier;
    };
    const Case cases[] = {{"p-int", 1, true},        {"p-real", 1.0, true},  {"p-zero", 0, false},
                          {"p-true", true, false},   {"p-text", "1", false}, {"p-two", 2, false},
                          {"p-null", nullptr, false}};
    Json suppliers = Json::array(), clients = Json::array();
    for (const Case &c : cases) {
        Json party = client(c.id, std::string("طرف ") + c.id);
        party["isSupplier"] = c.flag;
        ASSERT_EQ(post("/clients", party).status, 201) << c.id;
        (c.supplier ? suppliers : clients).push_back(party);
    }
    Json missing = client("p-none", "طرف بلا علم");
    missing.erase("isSupplier");
    ASSERT_EQ(post("/clients", missing).status, 201);
    clients.push_back(missing);
    // A client turned supplier, and a supplier turned client.
    Json turned = clients[0];
    turned["isSupplier"] = 1;
    ASSERT_EQ(put("/clients/" + turned["id"].get<std::string>(), turned).status, 200);
    Json back = suppliers[0];
    back["isSupplier"] = 0;
    ASSERT_EQ(put("/clients/" + back["id"].get<std::string>(), back).status, 200);
    // Listed in the order saved: p-int (now a client) came before p-real, p-zero after it.
    suppliers = Json::array({suppliers[1], turned});
    clients = Json::array({back, clients[1], clients[2], clients[3], clients[4], clients[5]});

    const auto file = dataDir / "main.sqlite3";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new file" : "upgraded from version 6");
        EXPECT_EQ(get("/clients?isSupplier=true").json(), suppliers);
        EXPECT_EQ(get("/clients?isSupplier=false").json(), clients);
        EXPECT_EQ(get("/clients").json().size(), 8u);
        stopServer();
        const std::string plan = partiesSql(file, "SELECT body FROM clients WHERE flag = 1 ORDER BY seq", true);
        EXPECT_NE(plan.find("COVERING INDEX clients_flag (flag=?)"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        if (round == 0)
            partiesSql(file, std::string(kDocumentsBeforeEntryIds) + kLedgerBeforeEntryIds
                                 + "DROP INDEX clients_flag; ALTER TABLE clients DROP COLUMN flag;"
                                   "UPDATE schema_version SET version = 6;");
        startServer();
        token = login("admin", kAdminPassword);
    }
}

// The filtered lists are kept between requests: every list read while others write holds each
// save, change and delete answered before the read was sent, whichever list a party moved to;
// also after all the parties were cleared at once.
TEST_F(PartiesTest, KeptListsHoldEveryWriteAnsweredBeforeTheRead)
{
    constexpr int kWriters = 4;
    constexpr int kSteps = 40 / kSlowdown + 6;
    // Per writer: parties "w<i>-<k>" added (k < added), the first `removed` of them deleted
    // again, and one party "w<i>-m" whose side flips at each change (version v: a supplier
    // when v is odd), its version in its name.
    struct Writer
    {
        std::atomic<int> added{0}, removed{0}, removesSent{0}, moved{0}, movesSent{0};
    };
    Writer writers[kWriters];
    const auto movingParty = [](int i, int version) {
        Json party = client("w" + std::to_string(i) + "-m", std::to_string(version), version % 2 == 1);
        return party;
    };
    for (int i = 0; i < kWriters; ++i)
        ASSERT_EQ(post("/clients", movingParty(i, 0)).status, 201);
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0};

    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            Writer &w = writers[i];
            for (int k = 0; k < kSteps; ++k) {
                const std::string id = "w" + std::to_string(i) + "-" + std::to_string(k);
                if (post("/clients", client(id, id, k % 3 == 0)).status != 201) return ADD_FAILURE() << id;
                w.added = k + 1;
                w.movesSent = k + 1;
                if (put("/clients/w" + std::to_string(i) + "-m", movingParty(i, k + 1)).status != 200)
                    return ADD_FAILURE() << "move " << k;
                w.moved = k + 1;
                if (k % 2 == 1) {
                    const int gone = w.removed;
                    w.removesSent = gone + 1;
                    if (del("/clients/w" + std::to_string(i) + "-" + std::to_string(gone)).status != 200)
                        return ADD_FAILURE() << "delete " << gone;
                    w.removed = gone + 1;
                }
            }
        });
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&, r] {
            for (bool supplier = r % 2 == 1; writing; supplier = !supplier) {
                // What was answered before the read is sent.
                int added[kWriters], removed[kWriters], moved[kWriters];
                for (int i = 0; i < kWriters; ++i) {
                    removed[i] = writers[i].removed;
                    moved[i] = writers[i].moved;
                    added[i] = writers[i].added;
                }
                const Reply reply = get(std::string("/clients?isSupplier=") + (supplier ? "true" : "false"));
                ASSERT_EQ(reply.status, 200);
                ++reads;
                std::map<std::string, std::string> listed;
                for (const Json &party : reply.json()) {
                    ASSERT_EQ(party["isSupplier"].get<int>() == 1, supplier) << party.dump();
                    listed[party["id"].get<std::string>()] = party["companyName"].get<std::string>();
                }
                for (int i = 0; i < kWriters; ++i) {
                    const std::string prefix = "w" + std::to_string(i) + "-";
                    for (int k = 0; k < added[i]; ++k) {
                        if (k % 3 == 0 && !supplier) continue;
                        if (k % 3 != 0 && supplier) continue;
                        const bool present = listed.count(prefix + std::to_string(k)) > 0;
                        // Present unless a delete of it was sent by the time the answer came.
                        if (k >= writers[i].removesSent) {
                            EXPECT_TRUE(present) << prefix << k << " missing";
                        }
                        if (k < removed[i]) {
                            EXPECT_FALSE(present) << prefix << k << " deleted yet listed";
                        }
                    }
                    auto moving = listed.find(prefix + "m");
                    if (moving != listed.end()) {
                        EXPECT_GE(std::stoi(moving->second), moved[i]) << prefix << "m listed as it was before";
                    } else if ((moved[i] % 2 == 1) == supplier) {
                        // Its last answered change put it on this side: only a later one may have taken it off.
                        EXPECT_GT(writers[i].movesSent.load(), moved[i]) << prefix << "m missing";
                    }
                }
            }
        });
    for (int i = 0; i < kWriters; ++i)
        threads[std::size_t(i)].join();
    writing = false;
    for (std::size_t t = kWriters; t < threads.size(); ++t)
        threads[t].join();
    EXPECT_GT(reads.load(), kWriters);

    ASSERT_EQ(del("/settings/clear-data").status, 200);
    EXPECT_EQ(get("/clients?isSupplier=true").json(), Json::array());
    EXPECT_EQ(get("/clients?isSupplier=false").json(), Json::array());
}
