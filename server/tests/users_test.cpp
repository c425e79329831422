// User accounts: hashed passwords never answered, and the guards around administrators.
#include "server_fixture.h"

#include <sqlite3.h>

using namespace testing_server;
using pubserver::Json;

namespace {
// A whole valid body, so a test can spoil one field and know what the server objected to.
// `permissions` is a string holding JSON, not an array, and `isActive` is a number; the refusals
// below depend on both types.
Json user(const std::string &id, const std::string &name, const std::string &password, const char *role = "editor")
{
    return Json{{"id", id},     {"username", name}, {"password", password}, {"displayName", name},
                {"role", role}, {"isActive", 1},    {"permissions", "[]"}};
}
} // namespace

class UsersTest : public ServerTest
{
protected:
    // Reads the hash from the server's own database file through a second connection, as the
    // answers never carry it. With no row of that name the result is empty, which fails the prefix
    // check in the test below.
    std::string storedHash(const std::string &username)
    {
        sqlite3 *db = nullptr;
        sqlite3_open((dataDir / "main.sqlite3").c_str(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT password_hash FROM users WHERE username = ?", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, username.c_str(), -1, SQLITE_TRANSIENT);
        std::string hash;
        // Copied into `hash` here because SQLite's text pointer dies with the statement.
        if (sqlite3_step(stmt) == SQLITE_ROW) hash = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        // Finalized before the close: `sqlite3_close` refuses a connection that still has a
        // statement open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return hash;
    }
};

TEST_F(UsersTest, PasswordsAreHashedAndNeverAnswered)
{
    Json sara = user("u-1", "sara", "pw-one");
    sara["permissions"] = R"(["view_bank","edit_invoices"])";
    sara["displayName"] = "سارة";
    const Reply created = post("/users", sara);
    ASSERT_EQ(created.status, 201);
    EXPECT_EQ(created.json()["password"], "");

    const std::string hash = storedHash("sara");
    // `rfind` from position 0 can match only at the very start, so 0 means the hash begins with
    // this prefix.
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$1000$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("pw-one"), std::string::npos);

    const Json list = get("/users").json();
    // The account the fixture starts with is at index 0, sara at index 1.
    ASSERT_EQ(list.size(), 2u);
    Json expected = sara;
    expected["password"] = "";
    EXPECT_EQ(list[1], expected) << "permissions travel as the same JSON text";
    for (const Json &u : list)
        EXPECT_EQ(u["password"], "");
    // The raw text is searched, so a hash under any field name would be found.
    EXPECT_EQ(get("/users").body.find("pbkdf2"), std::string::npos);

    // The list's "" passed back unchanged keeps the password.
    Json update = list[1];
    update["permissions"] = R"(["view_bank"])";
    ASSERT_EQ(put("/users/u-1", update).status, 200);
    EXPECT_EQ(storedHash("sara"), hash);
    EXPECT_EQ(loginReply("sara", "pw-one").status, 200);
    EXPECT_EQ(get("/users").json()[1]["permissions"], R"(["view_bank"])");

    // A password that is not empty replaces the stored one: the old one stops logging in at once.
    update["password"] = "pw-two";
    ASSERT_EQ(put("/users/u-1", update).status, 200);
    EXPECT_EQ(loginReply("sara", "pw-one").status, 401);
    EXPECT_EQ(loginReply("sara", "pw-two").status, 200);
}

TEST_F(UsersTest, RefusedCreatesAndUpdates)
{
    ASSERT_EQ(post("/users", user("u-1", "sara", "pw")).status, 201);
    struct Case
    {
        const char *name;
        Json body;
        int status;
    };
    // `u` is taken by value, so each case changes its own copy.
    auto with = [](Json u, const char *key, Json value) {
        u[key] = std::move(value);
        return u;
    };
    const Case creates[] = {
        {"no password", user("u-2", "omar", ""), 400},
        {"taken name", user("u-3", "sara", "pw"), 409},
        {"taken id", user("u-1", "omar", "pw"), 409},
        {"blank name", user("u-4", "  ", "pw"), 400},
        {"unknown role", user("u-5", "omar", "pw", "root"), 400},
        {"text flag", with(user("u-6", "omar", "pw"), "isActive", "1"), 400},
        {"bad permissions", with(user("u-7", "omar", "pw"), "permissions", "[1]"), 400},
    };
    for (const Case &c : creates) {
        const Reply reply = post("/users", c.body);
        EXPECT_EQ(reply.status, c.status) << c.name;
        // A taken id answers JSON, telling whether the content is the stored one.
        EXPECT_EQ(reply.contentType,
                  std::string(c.name) == "taken id" ? "application/json; charset=utf-8" : "text/plain; charset=utf-8")
            << c.name;
    }
    // Also shows that the refused creates stored nothing: five of them used the name omar, and any
    // one left behind would make this a 409.
    EXPECT_EQ(post("/users", user("u-8", "omar", "pw")).status, 201);
    EXPECT_EQ(put("/users/u-8", user("u-8", "sara", "")).status, 409) << "renaming onto a taken name";
    EXPECT_EQ(put("/users/u-9", user("u-9", "x", "")).status, 404);
    EXPECT_EQ(del("/users/u-9").status, 404);
    // Permissions sent as a real array are kept as the text the client reads.
    EXPECT_EQ(post("/users", with(user("u-10", "laila", "pw"), "permissions", Json::array({"a", "b"}))).status, 201);
    // Index 3 counts only the creates that succeeded: the fixture's account, sara, omar, then
    // laila.
    EXPECT_EQ(get("/users").json()[3]["permissions"], R"(["a","b"])");
}

TEST_F(UsersTest, TheLastActiveAdministratorStays)
{
    Json admin = get("/users").json()[0];
    const std::string adminId = admin["id"];
    // This account is also the one logged in, which alone would give 409; the demotion and
    // deactivation below test the last administrator rule by itself.
    EXPECT_EQ(del("/users/" + adminId).status, 409);
    Json demoted = admin;
    demoted["role"] = "editor";
    EXPECT_EQ(put("/users/" + adminId, demoted).status, 409);
    Json inactive = admin;
    inactive["isActive"] = 0;
    EXPECT_EQ(put("/users/" + adminId, inactive).status, 409);
    // An inactive administrator does not count.
    Json sleeping = user("u-2", "boss", "pw", "admin");
    sleeping["isActive"] = 0;
    ASSERT_EQ(post("/users", sleeping).status, 201);
    EXPECT_EQ(del("/users/" + adminId).status, 409);

    ASSERT_EQ(post("/users", user("u-3", "chief", "pw", "admin")).status, 201);
    // With chief active the same demotion passes. The token is unchanged, yet the next request
    // gets 403, so a lost role counts for logins already made.
    EXPECT_EQ(put("/users/" + adminId, demoted).status, 200);
    EXPECT_EQ(del("/users/u-3").status, 403) << "a demoted account manages users no more";
    token = login("chief", "pw");
    EXPECT_EQ(del("/users/u-3").status, 409) << "now u-3 is the last one, and its own";
    EXPECT_EQ(del("/users/" + adminId).status, 200);
}

TEST_F(UsersTest, NoAccountDeletesItself)
{
    const std::string adminId = get("/users").json()[0]["id"];
    // A second active administrator, so the 409 below cannot come from the last administrator
    // rule; the text of the answer confirms which guard replied.
    ASSERT_EQ(post("/users", user("u-2", "chief", "pw", "admin")).status, 201);
    const auto own = del("/users/" + adminId);
    EXPECT_EQ(own.status, 409);
    EXPECT_NE(own.body.find("لا يمكن حذف المستخدم الحالي"), std::string::npos) << own.body;
    EXPECT_EQ(get("/users").json().size(), 2u);
    // Another administrator may delete it.
    token = login("chief", "pw");
    EXPECT_EQ(del("/users/" + adminId).status, 200);
}
