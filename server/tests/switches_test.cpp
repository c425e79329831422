// The pieces that lean on another program's internals, each turned off by its variable: the
// server then saves and answers as it does with them on.
#include "server_fixture.h"
#include "shared_map_vfs.h"
#include "switches.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace testing_server;

namespace {
// The variables set to "0" for its life.
class TurnedOff
{
public:
    explicit TurnedOff(std::vector<const char *> variables) : variables_(std::move(variables))
    {
        for (const char *variable : variables_)
            ::setenv(variable, "0", 1);
    }
    ~TurnedOff()
    {
        for (const char *variable : variables_)
            ::unsetenv(variable);
    }
    TurnedOff(const TurnedOff &) = delete;
    TurnedOff &operator=(const TurnedOff &) = delete;

private:
    std::vector<const char *> variables_;
};
} // namespace

class SwitchesTest : public ServerTest
{};

TEST_F(SwitchesTest, EachPieceTurnedOffSavesAndAnswersAsWithItOn)
{
    struct Case
    {
        const char *what;
        std::vector<const char *> off;
    };
    using namespace pubserver;
    // The page cache's layer is installed at SQLite's first use in the process, long before.
    const Case cases[] = {
        {"every piece on", {}},
        {"the shared map off", {kSharedMapSwitch}},
        {"the warming off", {kWarmPagesSwitch}},
        {"the writer's file layer off", {kLogWritesSwitch}},
        {"the kept journal off", {kKeptJournalSwitch}},
        {"the kept journal's large pages off", {kKeptHugePagesSwitch}},
        {"every piece off",
         {kSharedMapSwitch, kWarmPagesSwitch, kLogWritesSwitch, kPageCacheSwitch, kKeptJournalSwitch,
          kKeptHugePagesSwitch}},
    };
    Json firstJournal;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        stopServer();
        TurnedOff off(c.off);
        startServer();
        token = login("admin", kAdminPassword);
        const std::string n = std::to_string(&c - cases);
        ASSERT_EQ(post("/books", book("b-" + n, "كتاب", 10)).status, 201);
        ASSERT_EQ(post("/clients", client("c-" + n, "مكتبة")).status, 201);
        Json sale{{"invoice",
                   {{"id", "si-" + n}, {"invoiceNumber", 0}, {"date", "2024-05-01 10:00"}, {"clientId", "c-" + n}}},
                  {"items", Json::array({saleLine("si-" + n + "-l", "b-" + n, 3)})}};
        ASSERT_EQ(post("/sales-invoices", withTotals(sale)).status, 201);

        const Json books = get("/books").json();
        ASSERT_EQ(books.size(), std::size_t(&c - cases + 1));
        EXPECT_EQ(books.back()["quantity"], 7);
        EXPECT_EQ(get("/sales-invoices").json().size(), books.size());
        // Read twice: once as it comes, once more after the keeper may have kept it.
        const Json journal = get("/journal-entries").json();
        EXPECT_EQ(get("/journal-entries").json(), journal);
        EXPECT_EQ(journal.size(), books.size());
        if (firstJournal.is_null()) firstJournal = journal;
        EXPECT_EQ(Json(journal[0]), firstJournal[0]) << "the first sale's entry as before";
        expectBalancedTrialBalance();
        const bool sharedMap = std::find(c.off.begin(), c.off.end(), kSharedMapSwitch) == c.off.end();
        EXPECT_EQ(sharedMapsOpen() > 0, sharedMap);
    }
}

// Every switch of the table is named by the executable's --help, so that an office turning a
// piece off finds its variable there.
TEST(SwitchesHelpTest, HelpNamesEverySwitch)
{
    std::FILE *help = ::popen(PUBLISHING_SERVER_BINARY " --help", "r");
    ASSERT_NE(help, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, help)) > 0;)
        text.append(buffer, n);
    ASSERT_EQ(::pclose(help), 0);
    for (const char *variable : pubserver::kAllSwitches)
        EXPECT_NE(text.find(std::string("  ") + variable + "\n"), std::string::npos) << variable << " in:\n" << text;
}
