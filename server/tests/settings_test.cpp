// Company profile, login configuration, logo and notes.
#include "server_fixture.h"

#include <regex>

using namespace testing_server;
using pubserver::Json;

// Drives the settings endpoints over HTTP through the fixture's helpers, checking each write by
// reading it back or by logging in with the changed credentials. Steps inside a test build on the
// state left by earlier ones, so their order matters, while no test relies on another's data.
class SettingsTest : public ServerTest
{};

TEST_F(SettingsTest, ProfileKeepsTheLastWriteAndAnswersThePrintingKeys)
{
    const Json initial = get("/settings").json();
    EXPECT_EQ(initial["company_name"], "");
    // Read before anything is saved, so each price must already have a number as its default, not
    // null or a missing key.
    for (const char *key : {"paperPrice", "coverPaperPrice", "coverDesign", "coverPrint", "coverLamination",
                            "innerPrint", "bookFormatting", "application", "stitching", "softBinding", "hardBinding",
                            "shrinkSingle", "shrinkPack", "transport"})
        EXPECT_TRUE(initial[key].is_number()) << key;
    // regex_match must cover the whole string: "2024-05-01T09:30:00" passes, but a trailing "Z" or
    // ".000" would fail.
    EXPECT_TRUE(
        std::regex_match(initial["createdAt"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));

    // One save of the identity screen: the same four keys, once per changed field.
    Json profile{{"company_name", "دار النشر\nللطباعة"}, {"address", "القاهرة"}, {"phone", "0223"}, {"email", "a@b.c"}};
    // Repeating an identical save must succeed each time, even though it changes nothing.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(put("/settings", profile).status, 200);
    profile["phone"] = "0224";
    EXPECT_EQ(put("/settings", profile).status, 200);
    const Json after = get("/settings").json();
    // Only the phone changed in the last save, so this also shows that the other three values
    // survive, including the line break in the name.
    for (const auto &[key, value] : profile.items())
        EXPECT_EQ(after[key], value) << key;
    EXPECT_EQ(after["createdAt"], initial["createdAt"]);

    EXPECT_EQ(get("/notes").json(), Json::array());
}

TEST_F(SettingsTest, LoginConfigurationIsTheAdministratorAccount)
{
    EXPECT_EQ(get("/settings/config").json(), (Json{{"username", "admin"}, {"password", ""}}));
    // The password GET delivered ("") sent back keeps the password.
    ASSERT_EQ(put("/settings/config", Json{{"username", "boss"}, {"password", ""}}).status, 200);
    // The rename moves the one account: the old name stops working at once, while the unchanged
    // password works under the new one.
    EXPECT_EQ(loginReply("admin", kAdminPassword).status, 401);
    EXPECT_EQ(loginReply("boss", kAdminPassword).status, 200);
    EXPECT_EQ(get("/settings/config").json(), (Json{{"username", "boss"}, {"password", ""}}));

    ASSERT_EQ(put("/settings/config", Json{{"username", "boss"}, {"password", "new-pass"}}).status, 200);
    EXPECT_EQ(loginReply("boss", kAdminPassword).status, 401);
    EXPECT_EQ(loginReply("boss", "new-pass").status, 200);

    // Takes the name "sara", which the first refused case below needs; hence ASSERT.
    ASSERT_EQ(post("/users", Json{{"id", "u-1"},
                                  {"username", "sara"},
                                  {"password", "pw"},
                                  {"role", "editor"},
                                  {"isActive", 1},
                                  {"permissions", "[]"}})
                  .status,
              201);
    // One name belongs to another user, the other is only a space.
    for (const Json &refused :
         {Json{{"username", "sara"}, {"password", ""}}, Json{{"username", " "}, {"password", ""}}}) {
        const Reply reply = put("/settings/config", refused);
        // Any status but 200 will do; the JSON error text is what is pinned down.
        EXPECT_NE(reply.status, 200);
        EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
        EXPECT_TRUE(reply.json()["error"].is_string()) << "the client shows the server's \"error\"";
    }
}

TEST_F(SettingsTest, LogoIsStoredAndRemoved)
{
    EXPECT_EQ(get("/settings/logo").json(), (Json{{"logo", ""}}));
    EXPECT_EQ(put("/settings/logo", Json{{"logo", "iVBORw0KGgo="}}).status, 200);
    EXPECT_EQ(get("/settings/logo").json(), (Json{{"logo", "iVBORw0KGgo="}}));
    EXPECT_EQ(put("/settings/logo", Json{{"logo", "not base64!"}}).status, 400);
    // An empty string is accepted as removal, unlike the malformed text above, and brings back the
    // initial answer.
    EXPECT_EQ(put("/settings/logo", Json{{"logo", ""}}).status, 200);
    EXPECT_EQ(get("/settings/logo").json(), (Json{{"logo", ""}}));
}
