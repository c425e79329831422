// An editor trying to become administrator, and tokens that must not outlive the password
// or the account they were issued for.
#include "server_fixture.h"

#include "gzip_stream.h"
#include "tar_format.h"

#include <regex>

using namespace testing_server;
using pubserver::Json;

namespace {
// Every permission key the client knows of: the refusals below hold whatever an editor has.
const Json kEveryKey = Json::array({"add_book",
                                    "edit_book",
                                    "delete_book",
                                    "add_category",
                                    "edit_category",
                                    "edit_prices",
                                    "add_client",
                                    "edit_client",
                                    "delete_client",
                                    "add_supplier",
                                    "edit_supplier",
                                    "delete_supplier",
                                    "edit_invoices",
                                    "delete_invoices",
                                    "view_employees",
                                    "view_settings",
                                    "edit_house_transactions",
                                    "edit_house_transaction",
                                    "delete_house_transaction",
                                    "edit_bank_transactions",
                                    "edit_bank_transaction",
                                    "delete_bank_transaction",
                                    "edit_journal_entry",
                                    "view_warehouse"});
} // namespace

class EscalationTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        adminToken = token;
        ASSERT_EQ(post("/users", Json{{"id", "u-ed"},
                                      {"username", "editor"},
                                      {"password", "pw-ed"},
                                      {"role", "editor"},
                                      {"permissions", kEveryKey.dump()}})
                      .status,
                  201);
        editorToken = login("editor", "pw-ed");
    }

    Reply upload(const std::string &path, const std::string &bytes)
    {
        return send("POST", "/api" + path, bytes,
                    {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer " + token}});
    }

    std::string adminToken;
    std::string editorToken;
};

// The two ways up seen from outside: rewriting the administrator's login, and a restore
// whose users table gives the editor the administrator's role. Every route that hands out
// or replaces the whole database refuses editors with an Arabic "error", whatever keys they
// hold; listing and making backups stays open to settings work.
TEST_F(EscalationTest, EditorsHoldingEveryKeyCannotBecomeAdministrator)
{
    // A dump of the database with the editor made administrator.
    const Reply created = post("/backup/create-db", Json::object());
    ASSERT_EQ(created.status, 200);
    const std::string name = created.json()["file"];
    std::string dump = get("/backup/download-db/" + name).body;
    ASSERT_NE(dump.find("'editor','editor'"), std::string::npos);
    const std::string promoted = std::regex_replace(dump, std::regex("'editor','editor'"), "'editor','admin'");
    const Reply full = post("/backup/full-create", Json{{"backupPath", nullptr}});
    ASSERT_EQ(full.status, 200);
    const std::string fullName = full.json()["name"];
    const std::string archive = pubserver::archive::gzip(pubserver::archive::writeTar(
        {{"manifest.json", R"({"format":"publishing-server-full-backup","version":1})", '0', {}},
         {"database.sql", promoted, '0', {}}}));

    token = editorToken;
    struct Attempt
    {
        const char *what;
        std::function<Reply()> call;
    };
    const Attempt attempts[] = {
        {"login configuration",
         [&] {
             return put("/settings/config", Json{{"username", "admin"}, {"password", "mine"}});
         }},
        {"restore by name",
         [&] {
             return post("/backup/restore-db", Json{{"fileName", name}});
         }},
        {"restore of a file", [&] { return upload("/backup/restore-db-file", promoted); }},
        {"full restore by name",
         [&] {
             return post("/backup/full-restore", Json{{"folderName", fullName}});
         }},
        {"full restore of a file", [&] { return upload("/backup/full-restore-upload", archive); }},
        {"database download", [&] { return get("/backup/download-db/" + name); }},
        {"full download", [&] { return get("/backup/full-download/" + fullName); }},
        {"clearing all data", [&] { return del("/settings/clear-data"); }},
    };
    for (const Attempt &attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        const Reply refused = attempt.call();
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(refused.json()["error"], "هذه العملية متاحة لمدير النظام فقط");
    }
    EXPECT_EQ(get("/backup/list").status, 200) << "listing stays settings work";
    EXPECT_EQ(post("/backup/create-db", Json::object()).status, 200);

    // Nothing changed: the administrator's password, the editor's role, the data.
    EXPECT_EQ(loginReply("admin", "mine").status, 401);
    token = adminToken;
    const Json users = get("/users").json();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1]["role"], "editor");
    EXPECT_EQ(loginReply("admin", kAdminPassword).status, 200);
    token.clear();
    EXPECT_EQ(get("/ping").status, 200);
}

// A token issued before a password change or a deactivation is refused, even after the
// account is active again; the session that changed its own password goes on.
TEST_F(EscalationTest, PasswordChangesAndDeactivationRevokeEarlierTokens)
{
    const Json editor{{"id", "u-ed"},
                      {"username", "editor"},
                      {"role", "editor"},
                      {"isActive", 1},
                      {"permissions", kEveryKey.dump()}};
    struct Case
    {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"new password set by the administrator",
         [&] {
             Json changed = editor;
             changed["password"] = "pw-ed-2";
             token = adminToken;
             ASSERT_EQ(put("/users/u-ed", changed).status, 200);
         }},
        {"deactivated and active again",
         [&] {
             token = adminToken;
             Json changed = editor;
             changed["password"] = "";
             changed["isActive"] = 0;
             ASSERT_EQ(put("/users/u-ed", changed).status, 200);
             changed["isActive"] = 1;
             ASSERT_EQ(put("/users/u-ed", changed).status, 200);
         }},
    };
    std::string password = "pw-ed";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = login("editor", password);
        token = before;
        ASSERT_EQ(get("/books").status, 200);
        c.change();
        if (std::string(c.what).find("password") != std::string::npos) password = "pw-ed-2";
        token = before;
        EXPECT_EQ(get("/books").status, 401);
        const std::string after = login("editor", password);
        token = after;
        EXPECT_EQ(get("/books").status, 200) << "a token issued after the change works at once";
    }

    // The administrator changes their own password in the settings: their other sessions
    // end, the one that made the change goes on.
    const std::string otherSession = login("admin", kAdminPassword);
    token = adminToken;
    ASSERT_EQ(put("/settings/config", Json{{"username", "admin"}, {"password", "new-admin-pw"}}).status, 200);
    EXPECT_EQ(get("/users").status, 200);
    token = otherSession;
    EXPECT_EQ(get("/books").status, 401);
    EXPECT_EQ(loginReply("admin", "new-admin-pw").status, 200);
}
