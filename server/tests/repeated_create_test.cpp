// A create sent again with the id it was saved under (a client whose answer was lost): one
// record stays, and the 409 tells whether what was sent again is what is stored.
#include "server_fixture.h"

using namespace testing_server;
using pubserver::Json;

namespace {

// One kind of record to be created twice. `body` is sent two times, then `changed` once, and
// `list` is read to see what is stored.
struct Create
{
    const char *name;
    std::string path;
    Json body;
    Json changed; // the same id with other content
    // Defaults to the path the record was posted to. It must stay declared below `path`, since
    // members are initialized in the order of declaration.
    std::string list = path;
};

// The kinds are created one after another on the same server. Each variant keeps the id and alters
// at least one stored value, such as the amount, the description or the name.
std::vector<Create> creates()
{
    Json
        movement{{"id", "h-1"},         {"type", "إيراد"},      {"amount", 50.0},          {"date", "2024-05-01 10:00"},
                 {"description", ""},   {"balanceAfter", 0.0},  {"currencyName", nullptr}, {"accountId", nullptr},
                 {"clientId", nullptr}, {"clientname", nullptr}};
    Json otherMovement = movement;
    otherMovement["amount"] = 60.0;
    Json bank{{"id", "bank_1"},
              {"amount", 70.0},
              {"statement", "إيداع"},
              {"description", ""},
              {"isRevenue", true},
              {"accountIdentity", "misc"},
              {"date", "2024-05-01 12:00"},
              {"clientId", nullptr},
              {"accountId", nullptr}};
    Json otherBank = bank;
    otherBank["description"] = "أخرى";
    Json account{{"id", "a-1"},         {"code", "6951"},    {"name", "إيجار"},      {"type", "المصروفات"},
                 {"parentId", nullptr}, {"level", 2},        {"isSystemAccount", 0}, {"hasSubAccounts", 0},
                 {"isActive", 1},       {"description", ""}, {"balance", 0.0}};
    Json otherAccount = account;
    otherAccount["name"] = "كهرباء";
    // The code changes too, so the 409 cannot come from a code already in use; only the id is
    // repeated.
    otherAccount["code"] = "6952";
    // The amount goes on both sides, which keeps the entry balanced at 10 as well as at 20. The
    // entry and line ids stay the same.
    const auto entry = [](double amount) {
        return Json{{"entry",
                     {{"id", "e-1"}, {"date", "2024-05-10 09:30:00.000"}, {"description", "قيد"}, {"reference", ""}}},
                    {"items",
                     Json::array(
                         {Json{{"id", "e-1-d"}, {"accountId", "acc_cash"}, {"debit", amount}, {"credit", 0}},
                          Json{{"id", "e-1-c"}, {"accountId", "acc_capital"}, {"debit", 0}, {"credit", amount}}})}};
    };
    // The name fills both username and displayName; the id and the password are equal in both
    // variants.
    const auto user = [](const std::string &name) {
        return Json{{"id", "u-1"},      {"username", name}, {"password", "secret-pass-1"}, {"displayName", name},
                    {"role", "editor"}, {"isActive", 1},    {"permissions", "[]"}};
    };
    return {
        {"book", "/books", book("b-1", "الأيام", 5), book("b-1", "الأيام", 6)},
        {"client", "/clients", client("c-1", "دار الشروق"), client("c-1", "دار المعارف")},
        {"category", "/books/categories", Json{{"id", "k-1"}, {"name", "شعر"}}, Json{{"id", "k-1"}, {"name", "نثر"}}},
        {"house movement", "/house-treasury", movement, otherMovement},
        {"bank movement", "/house-treasury/bank-transactions", bank, otherBank,
         "/journal-entries/account-statement/acc_bank"},
        {"account", "/accounts", account, otherAccount},
        {"journal entry", "/journal-entries", entry(10.0), entry(20.0)},
        {"user", "/users", user("sami"), user("mona")},
    };
}

} // namespace

class RepeatedCreateTest : public ServerTest
{};

// Covers the three sends for each kind: the first is saved, the identical one is refused as
// already stored, the altered one is refused as different.
TEST_F(RepeatedCreateTest, SameIdAnswers409TellingWhetherTheContentIsStored)
{
    for (const Create &c : creates()) {
        SCOPED_TRACE(c.name);
        const Reply first = post(c.path, c.body);
        ASSERT_EQ(first.status, 201) << first.body;
        // Taken after the first save and before the repeats, so whatever either of them adds or
        // alters shows up in the comparison at the end.
        const Json listed = get(c.list).json();

        const Reply again = post(c.path, c.body);
        EXPECT_EQ(again.status, 409);
        const Json answer = again.json();
        // Both 409 answers look alike by status; this flag is what lets a sender tell that its
        // record arrived after all.
        EXPECT_EQ(answer["sameContent"], true) << again.body;
        EXPECT_EQ(answer["error"], "يوجد سجل محفوظ بنفس المعرف");
        EXPECT_TRUE(answer["id"].is_string());

        const Reply other = post(c.path, c.changed);
        EXPECT_EQ(other.status, 409);
        EXPECT_EQ(other.json()["sameContent"], false) << other.body;
        // Comparing the full list also catches an overwrite: a create with a known id must not act
        // as an update.
        EXPECT_EQ(get(c.list).json(), listed) << "nothing added or changed";
    }
}
