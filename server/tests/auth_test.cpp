// Login, tokens and the checks made on every request.
#include "server_fixture.h"

#include "auth.h"
#include "crypto.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

using namespace testing_server;
using pubserver::Json;

namespace {
// Splits the token at its two dots and decodes the middle part, without looking at the signature.
// A string claim comes back bare and other kinds as their JSON text, so a number such as exp can
// go straight to std::stoll. The token must have both dots and hold the claim asked for.
std::string claimOf(const std::string &token, const char *claim)
{
    // For "aa.bbb.cc" first is 2 and second is 6, so the payload is the 6 - 2 - 1 = 3 characters
    // from position 3, "bbb".
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    std::string payload;
    EXPECT_TRUE(pubserver::crypto::base64UrlDecode(token.substr(first + 1, second - first - 1), payload));
    const Json json = Json::parse(payload);
    return json[claim].is_string() ? json[claim].get<std::string>() : json[claim].dump();
}

// Reads the raw bytes in binary mode. A file that is missing or cannot be opened gives an empty
// string rather than an error, so a caller that relies on the secret has to check its length.
std::string readSecret(const std::filesystem::path &dir)
{
    std::ifstream in(dir / "token-secret", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

class AuthTest : public ServerTest
{
protected:
    // Shrinks two settings that the tests below are tuned to: the oversized body is 65 KiB of
    // text, and the lockout test sleeps just longer than the lock lasts.
    void adjust(pubserver::ServerConfig &c) override
    {
        // The default of 8 MiB is checked here because the next line replaces it, so no request in
        // these tests can show it.
        EXPECT_EQ(c.maxJsonBody, 8u * 1024 * 1024);
        c.maxJsonBody = 64 * 1024; // the same check, with less to send
        // Goes together with the 450 ms sleep in the lockout test: a longer lock needs a longer
        // sleep.
        c.loginLockTime = std::chrono::milliseconds(400);
    }
};

TEST_F(AuthTest, PingNeedsNoTokenAndResourcesDo)
{
    token.clear();
    // The empty header map means no Authorization header is sent at all.
    EXPECT_EQ(send("GET", "/api/ping", std::nullopt, {}).status, 200);
    const Reply refused = get("/books");
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(refused.body, "يجب تسجيل الدخول أولاً");
}

TEST_F(AuthTest, LoginAnswersTokenWithClaimsAndUserWithoutPassword)
{
    const Reply reply = loginReply("admin", kAdminPassword);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
    const Json answer = reply.json();
    ASSERT_TRUE(answer["token"].is_string());
    const std::string jwt = answer["token"];
    EXPECT_EQ(claimOf(jwt, "database"), "main");
    EXPECT_EQ(claimOf(jwt, "role"), "admin");
    EXPECT_EQ(claimOf(jwt, "sub"), answer["user"]["id"].get<std::string>());
    // The token lives 12 * 3600 = 43200 seconds, taken as the difference of its own two claims so
    // that the time of the test run does not matter.
    EXPECT_EQ(std::stoll(claimOf(jwt, "exp")) - std::stoll(claimOf(jwt, "iat")), 12 * 3600);
    EXPECT_EQ(answer["user"]["username"], "admin");
    EXPECT_EQ(answer["user"]["password"], "");
    EXPECT_EQ(answer["user"]["role"], "admin");
    EXPECT_EQ(answer["user"]["isActive"], 1);
    EXPECT_EQ(answer["user"]["permissions"], "[]");
    // Searches the whole answer rather than one field, so a password hash that slipped into any
    // part of it would be found.
    EXPECT_EQ(reply.body.find("pbkdf2"), std::string::npos);

    // The request helpers send whatever the token member holds, so this puts the token just issued
    // to use.
    token = jwt;
    EXPECT_EQ(get("/books").status, 200);
}

TEST_F(AuthTest, RejectedTokensGive401)
{
    // With the server's own secret the test can sign tokens whose signature is right and whose
    // claims are wrong.
    const std::string secret = readSecret(dataDir);
    ASSERT_EQ(secret.size(), 32u);
    const std::string good = token;
    const auto userId = claimOf(good, "sub");
    // Valid for 100 seconds either side of now. The cases below change one thing at a time from
    // these claims, so each refusal has one cause.
    pubserver::TokenClaims claims{userId, "admin", "main", pubserver::unixNow() - 100, pubserver::unixNow() + 100, ""};

    struct Case
    {
        const char *name;
        std::string token;
    };
    std::string tampered = good;
    // The last character is swapped for a different one whatever it was: a final A becomes B,
    // anything else becomes A.
    tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
    pubserver::TokenClaims expired = claims;
    // One second in the past, and signed with the right secret below, so the expiry is the only
    // reason left to refuse it.
    expired.expiresAt = pubserver::unixNow() - 1;
    pubserver::TokenClaims otherDatabase = claims;
    otherDatabase.database = "other";
    // An unsigned token claiming the "none" algorithm.
    const std::string unsignedToken = pubserver::crypto::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "."
                                      + good.substr(good.find('.') + 1, good.rfind('.') - good.find('.') - 1) + ".";
    // The expired token and the one for another database carry good signatures, so they get past
    // the signature check and test the claims. The unsigned one reuses the real payload, cut out
    // between the first and the last dot.
    const Case cases[] = {
        {"bad signature", tampered},
        {"other secret", pubserver::TokenSigner(std::string(32, 'x')).sign(claims)},
        {"expired", pubserver::TokenSigner(secret).sign(expired)},
        {"other database", pubserver::TokenSigner(secret).sign(otherDatabase)},
        {"alg none", unsignedToken},
        {"garbage", "abc"},
    };
    for (const Case &c : cases) {
        token = c.token;
        EXPECT_EQ(get("/books").status, 401) << c.name;
    }
    // The control for the cases above: the unchanged claims pass, so the refusals come from what
    // each case altered and not from the way the test builds its tokens.
    token = pubserver::TokenSigner(secret).sign(claims);
    EXPECT_EQ(get("/books").status, 200) << "a well-signed token of the same secret passes";

    // No bearer scheme at all.
    EXPECT_EQ(send("GET", "/api/books", std::nullopt, {{"Authorization", good}}).status, 401);
}

// Moves one account through active, inactive, active again and deleted, switching the token member
// between administrator and editor. Whoever is set there when a helper is called is the one the
// request is judged as.
TEST_F(AuthTest, DeletedOrDeactivatedUsersLoseTheirTokens)
{
    Json editor{{"id", "u-1"},      {"username", "sara"}, {"password", "pw-123"}, {"displayName", "سارة"},
                {"role", "editor"}, {"isActive", 1},      {"permissions", "[]"}};
    ASSERT_EQ(post("/users", editor).status, 201);
    const std::string adminToken = token;
    const std::string editorToken = login("sara", "pw-123");

    token = editorToken;
    EXPECT_EQ(get("/books").status, 200);
    token = adminToken;
    // An empty password in an update leaves the stored one in place, which is why the login with
    // pw-123 works again after the reactivation.
    editor["password"] = "";
    editor["isActive"] = 0;
    ASSERT_EQ(put("/users/u-1", editor).status, 200);
    token = editorToken;
    EXPECT_EQ(get("/books").status, 401);
    EXPECT_EQ(loginReply("sara", "pw-123").status, 401) << "inactive accounts are refused at login";
    // The right password on an inactive account gets its own text, unlike the shared one for wrong
    // credentials.
    EXPECT_EQ(loginReply("sara", "pw-123").body, "هذا الحساب موقوف، راجع مدير النظام");

    token = adminToken;
    editor["isActive"] = 1;
    ASSERT_EQ(put("/users/u-1", editor).status, 200);
    token = editorToken;
    EXPECT_EQ(get("/books").status, 401) << "reactivation does not revive the tokens of before";
    // A fresh login is needed to get in again; this newer token is then the one that the deletion
    // has to end.
    const std::string afterReactivation = login("sara", "pw-123");
    token = afterReactivation;
    EXPECT_EQ(get("/books").status, 200);
    token = adminToken;
    ASSERT_EQ(del("/users/u-1").status, 200);
    token = afterReactivation;
    EXPECT_EQ(get("/books").status, 401);
}

// An account is read again only after a commit changed the users: every request sent after a
// change of it was answered is judged by the account as changed, while others read with its
// token all along (deactivated, its tokens end; a role taken away, its keys with it).
TEST_F(AuthTest, AccountChangesReachEveryRequestSentAfterThem)
{
    Json editor{{"id", "u-1"},
                {"username", "sara"},
                {"password", "pw-123"},
                {"displayName", "سارة"},
                {"role", "editor"},
                {"isActive", 1},
                {"permissions", R"(["add_category"])"}};
    ASSERT_EQ(post("/users", editor).status, 201);
    const std::string editorToken = login("sara", "pw-123");
    // The threads send these fixed headers instead of using the token member, which stays the
    // administrator's for the updates made by the main thread meanwhile.
    const std::map<std::string, std::string> asEditor{{"Content-Type", "application/json"},
                                                      {"Authorization", "Bearer " + editorToken}};

    // Both kinds of request succeed before anything changes, so the refusals later on are the
    // effect of the changes.
    EXPECT_EQ(send("GET", "/api/books/categories", std::nullopt, asEditor).status, 200);
    EXPECT_EQ(send("POST", "/api/books/categories", R"({"id":"c-0","name":"c-0"})", asEditor).status, 201);
    // 0: active with the key; 1: the key taken away; 2: deactivated.
    std::atomic<int> answered{0};
    // Keeps the loops going until the main thread has watched all three stages; atomic because
    // four threads read it while one writes.
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0}, adds{0};
    std::vector<std::thread> readers;
    // Threads 0 and 2 read the categories, 1 and 3 add to them, so each kind of request comes from
    // two threads at once.
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            for (int i = 0; reading; ++i) {
                // Taken before the request is sent. If it says 2, the deactivation had been
                // answered before this request started. Read afterwards, it would also blame
                // requests that merely overlapped the change.
                const int before = answered;
                if (r % 2 == 0) {
                    const int status = send("GET", "/api/books/categories", std::nullopt, asEditor).status;
                    ++reads;
                    if (before == 2) {
                        EXPECT_EQ(status, 401) << "a read sent after the deactivation";
                    }
                } else {
                    // Thread number and round make the id unique, as in c-3-4, so an add is not
                    // turned down for repeating an id.
                    const std::string id = "c-" + std::to_string(r) + "-" + std::to_string(i);
                    const std::string category = Json{{"id", id}, {"name", id}}.dump();
                    const int status = send("POST", "/api/books/categories", category, asEditor).status;
                    ++adds;
                    if (before >= 1) {
                        // Not tied to one status, because the account may be deactivated while
                        // this request is on its way, and the refusal is then a 401 instead of one
                        // for the missing key.
                        EXPECT_NE(status, 201) << "an add sent after the key was taken away";
                    }
                    if (before == 2) {
                        EXPECT_EQ(status, 401);
                    }
                }
            }
        });
    // Waits until `more` further requests have finished, counted from the call. Each of the two
    // threads of a kind can have one request open that began under the older stage, so of 20 at
    // least 18 are judged by the current one.
    auto waitFor = [&](std::atomic<int> &count, int more) {
        const int until = count + more;
        while (count < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    waitFor(reads, 20);
    waitFor(adds, 20);
    editor["password"] = "";
    editor["permissions"] = "[]";
    ASSERT_EQ(put("/users/u-1", editor).status, 200);
    // Set only once the update was answered. Set any earlier, it would hold requests to the new
    // rule while the old one could still apply.
    answered = 1;
    waitFor(reads, 20);
    waitFor(adds, 20);
    editor["isActive"] = 0;
    ASSERT_EQ(put("/users/u-1", editor).status, 200);
    answered = 2;
    waitFor(reads, 20);
    waitFor(adds, 20);
    // Cleared after the last wait, so both kinds of request have run against the deactivated
    // account before the threads are joined.
    reading = false;
    for (auto &t : readers)
        t.join();
}

// A token whose signature was once found good is remembered, not trusted for ever: it still
// expires, and only the very same bytes are taken from the memory.
TEST(TokenSignerTest, ARememberedTokenStillExpiresAndOnlyItsOwnBytesPass)
{
    const std::string secret(32, 's');
    const pubserver::TokenSigner signer(secret);
    // The time is an argument of verify, so expiry is tested by passing a later number instead of
    // waiting.
    const std::int64_t now = 1'700'000'000;
    const pubserver::TokenClaims claims{"u-1", "editor", "main", now - 10, now + 100, "jti-1"};
    const std::string token = signer.sign(claims);
    // The second round offers the same bytes again, when the signature may come from memory, and
    // has to yield the same claims as the first.
    for (int i = 0; i < 2; ++i) {
        const auto verified = signer.verify(token, now);
        ASSERT_TRUE(verified) << i;
        EXPECT_EQ(verified->userId, "u-1");
        EXPECT_EQ(verified->tokenId, "jti-1");
        EXPECT_EQ(verified->expiresAt, now + 100);
    }
    // The end is exclusive: a token that expires at now + 100 is already refused at exactly that
    // second.
    EXPECT_FALSE(signer.verify(token, now + 100)) << "expired once its time is up";
    EXPECT_FALSE(signer.verify(token, now + 5000));
    std::string tampered = token;
    tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(signer.verify(tampered, now));
    EXPECT_FALSE(signer.verify(token + "x", now));
    EXPECT_FALSE(pubserver::TokenSigner(std::string(32, 'o')).verify(token, now)) << "another secret";
    // More tokens than are remembered: each still checked, the first among them.
    for (std::size_t i = 0; i <= pubserver::TokenSigner::kRememberedTokens; ++i) {
        // The loop runs once more than the number remembered, and its ids start at jti-2, so every
        // token differs from the first one and the memory must overflow.
        pubserver::TokenClaims other = claims;
        other.tokenId = "jti-" + std::to_string(i + 2);
        ASSERT_TRUE(signer.verify(signer.sign(other), now)) << i;
    }
    // Whether or not the first token is still remembered, the answer must be the same: the good
    // one passes and the altered one does not.
    EXPECT_TRUE(signer.verify(token, now));
    EXPECT_FALSE(signer.verify(tampered, now));
}

TEST_F(AuthTest, RefusedLoginsAnswerArabicText)
{
    // A wrong password and an unknown name get the same status and the same text, so the answer
    // does not tell which names exist.
    for (const auto &[name, password] : {std::pair{"admin", "wrong"}, std::pair{"nobody", kAdminPassword}}) {
        const Reply reply = loginReply(name, password);
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8");
        EXPECT_EQ(reply.body, "اسم المستخدم أو كلمة المرور غير صحيحة");
    }
    // A login without its fields, or one that is not JSON, is a malformed request and gets 400,
    // not the 401 of wrong credentials.
    EXPECT_EQ(send("POST", "/api/auth/login", "{}", {{"Content-Type", "application/json"}}).status, 400);
    EXPECT_EQ(send("POST", "/api/auth/login", "not json", {{"Content-Type", "application/json"}}).status, 400);
}

TEST_F(AuthTest, FiveFailuresLockTheNameForAWhile)
{
    // The fifth failure itself is still answered 401; the lock shows from the sixth attempt on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loginReply("admin", "wrong").status, 401) << i;
    const Reply locked = loginReply("admin", kAdminPassword);
    EXPECT_EQ(locked.status, 429) << "even the right password waits";
    EXPECT_EQ(locked.contentType, "text/plain; charset=utf-8");
    EXPECT_NE(locked.body.find("حاول مرة أخرى"), std::string::npos);
    EXPECT_EQ(loginReply("other", "wrong").status, 401) << "other names are not locked";

    // 450 ms outlasts the 400 ms lock set in adjust.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_EQ(loginReply("admin", kAdminPassword).status, 200);
    // A success clears the count: four more failures do not lock.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loginReply("admin", "wrong").status, 401);
    // Without the reset by the success before them, these four failures would add to the earlier
    // five and the name would be locked here.
    EXPECT_EQ(loginReply("admin", kAdminPassword).status, 200);
}

TEST_F(AuthTest, BodylessJsonRequestsAndOversizedBodies)
{
    // A PUT with the JSON content type and no body at all is accepted where none is needed.
    const Json quotation = withTotals(Json{{"quotation", {{"id", "q-1"}, {"quotationNumber", 1}, {"isConverted", 0}}},
                                           {"items", Json::array({saleLine("l-1", "b-1", 1)})}});
    ASSERT_EQ(post("/quotations", quotation).status, 201);
    EXPECT_EQ(putEmpty("/quotations/q-1/convert").status, 200);
    // Where a body is needed, its absence is a clear 400.
    EXPECT_EQ(putEmpty("/books/b-1").status, 400);

    // The name alone is 65 * 1024 = 66560 bytes, just over the limit of 65536 set in adjust.
    const Reply tooLarge = post("/books", Json{{"id", "b"}, {"bookName", std::string(65 * 1024, 'x')}});
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(tooLarge.body, "حجم البيانات المرسلة أكبر من المسموح");

    const Reply unknown = get("/no-such-thing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.contentType, "text/plain; charset=utf-8");
}

// Starts two servers in turn on one data folder. The first creates the administrator and the
// secret, and the second must find both and make neither again.
TEST(FirstStartTest, RandomAdministratorPasswordOnceAndPrivateSecret)
{
    const auto dir = makeTempDir();
    pubserver::ServerConfig config;
    // Port 0 lets the system pick a free port.
    config.port = 0;
    config.dataDir = dir / "data";
    config.passwordIterations = 1000;
    std::string password;
    {
        // The inner scope destroys the first server before the second opens the same folder.
        pubserver::Server server(config);
        server.start();
        password = server.generatedAdminPassword();
        EXPECT_GE(password.size(), 16u);
    }
    // The word struct is needed because stat is also the name of a function.
    struct stat info
    {};
    ASSERT_EQ(::stat((config.dataDir / "token-secret").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: the owner alone
    // may read and write the secret, and below, enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    ASSERT_EQ(::stat(config.dataDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700);
    const std::string secret = readSecret(config.dataDir);
    {
        pubserver::Server server(config);
        server.start();
        EXPECT_EQ(server.generatedAdminPassword(), "") << "the administrator exists: no second password";
        EXPECT_EQ(readSecret(config.dataDir), secret) << "the secret survives restarts";
    }
    std::filesystem::remove_all(dir);
}
