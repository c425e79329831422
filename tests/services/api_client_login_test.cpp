// Login, logout, the token's database claim and the user-account operations, against the
// scripted server; the login's log blocks are read back from the log file.
#include "platform/secret_store.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "services/file_logger.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace TestSupport;

namespace {
// Runs ApiSession and UserAccountsApi against a scripted server and checks the value or exception
// that comes out, the token left behind, and what was sent or logged. The helpers build tokens and
// login answers and read the log file back as blocks. Slots that talk to a server first make a
// sandbox and connect it to the server's address; those that read the log also await
// FileLogger::init() before logging in. The user-account class at the end checks request bodies
// and paths, and which statuses count as success.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Joins header, payload and signature with dots in the form of a JWT. The signature is the fixed
// text "sig", so these tokens suit only code that reads the payload without verifying it. The
// payload is not checked either, which lets rows pass a list or plain text.
QString tokenWith(const QByteArray &payloadJson)
{
    return QString::fromLatin1(base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.' + base64Url(payloadJson) + ".sig");
}

// The token is pasted between quotes without escaping, so it must hold no quote or backslash. The
// user is pasted as raw JSON, so a caller can pass an account of another shape. The default
// account is an admin, which tokenOfOnePartHasNoDatabase relies on.
QByteArray loginAnswer(const QString &token,
                       const QByteArray &userJson = R"({"id":"u1","username":"sara","role":"admin"})")
{
    return R"({"token":")" + token.toUtf8() + R"(","user":)" + userJson + "}";
}

// One login block: the texts of its lines between the start and end markers.
struct Block
{
    // In file order, with the time stamp and the [LOGIN] tag already cut off.
    QStringList lines;
    // "Status: " is 8 characters long, so "Status: FAILED HTTP 401" gives "FAILED HTTP 401". The
    // first status line counts.
    QString status() const
    {
        for (const QString &line : lines)
            if (line.startsWith("Status: ")) return line.mid(8);
        return {};
    }
    // Gives the rest of the first line that starts with the prefix, so the prefix must include the
    // colon and the space. A missing line and a line with nothing after the prefix both give an
    // empty string.
    QString value(const QString &prefix) const
    {
        for (const QString &line : lines)
            if (line.startsWith(prefix)) return line.mid(prefix.size());
        return {};
    }
};

// A log that cannot be opened reads as empty, and a check that some text is absent would then
// pass. The slots that make such checks compare the number of blocks first, which fails on an
// empty log.
QString logText(const ClientSandbox &sandbox)
{
    QFile file(sandbox.documents() + "/RivozarAde/logs/app.log");
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Walks the log once, keeping a flag for whether a block is open. A block is added at its start
// marker, so an attempt that never reaches its end marker is still counted.
QList<Block> loginBlocks(const ClientSandbox &sandbox)
{
    // Anchored at both ends: lines with another tag or without a time stamp do not match and are
    // skipped. The capture is the text after the tag.
    static const QRegularExpression linePattern(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\[LOGIN\] (.*)$)");
    QList<Block> blocks;
    bool open = false;
    for (const QString &line : logText(sandbox).split('\n')) {
        const QRegularExpressionMatch match = linePattern.match(line);
        if (!match.hasMatch()) continue;
        const QString text = match.captured(1);
        if (text == "--- Login Attempt ---") {
            blocks.append(Block{});
            open = true;
        } else if (text == "--- End Login ---") {
            open = false;
        } else if (open) {
            // Reached only after a start marker, so the list has a last element here. Tagged lines
            // outside a block are dropped.
            blocks.last().lines.append(text);
        }
    }
    return blocks;
}
} // namespace

class ApiClientLoginTest : public QObject
{
    Q_OBJECT
private slots:
    void successfulLogin()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        // An old token is held on purpose: without one, the missing Authorization header checked
        // below would prove nothing.
        sandbox.connect(server.apiBase(), "old.token.held");
        await(FileLogger::init());
        const QString token = tokenWith(R"({"database":"db1","sub":"u1"})");
        // The account arrives with isActive as the number 1 and permissions as a string that
        // itself holds a JSON list. The decoded user must still have sales.view as a list of one.
        server.script("POST", "/api/auth/login", 200,
                      loginAnswer(token, R"({"id":"u1","username":"sara","displayName":"سارة","role":"editor",)"
                                         "\"isActive\":1,\"permissions\":\"[\\\"sales.view\\\"]\"}"));

        const AppUser user = await(ApiSession::login("sara", "p@ss كلمة"));
        QCOMPARE(user.id, QStringLiteral("u1"));
        QCOMPARE(user.displayName, QStringLiteral("سارة"));
        QCOMPARE(user.permissions, QStringList{"sales.view"});
        QCOMPARE(ApiSession::token(), std::optional<QString>(token));
        QCOMPARE(ApiSession::currentDatabase(), std::optional<QString>("db1"));
        // The token must reach the secret store as well as the running session.
        QCOMPARE(sandbox.secrets()->values().value("auth_token"), token);

        // The request: JSON content type only (no bearer even while one was held), body as given.
        const RecordedRequest sent = server.lastRequest();
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/api/auth/login"));
        QCOMPARE(sent.header("Content-Type"), QStringLiteral("application/json"));
        QVERIFY(!sent.hasHeader("Authorization"));
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        // Compared as parsed objects, so the order of the keys in the body does not matter.
        QCOMPARE(body, (QJsonObject{{"username", "sara"}, {"password", "p@ss كلمة"}}));

        // One block is written for the sending and another for the outcome, so a single successful
        // login leaves two.
        const QList<Block> blocks = loginBlocks(sandbox);
        QCOMPARE(blocks.size(), 2);
        // The whole list is compared, so any additional line in the sending block fails the test.
        QCOMPARE(blocks[0].lines,
                 (QStringList{"Server URL: " + server.apiBase() + "/auth/login", "Username: sara", "Status: SENDING"}));
        QCOMPARE(blocks[1].status(), QStringLiteral("SUCCESS"));
        QCOMPARE(blocks[1].value("Response: "), QStringLiteral("User: sara, Role: editor"));
        // Neither the password nor the token reaches the log.
        const QString log = logText(sandbox);
        QVERIFY(!log.contains("p@ss"));
        QVERIFY(!log.contains(token));
        // Section 1 is the payload, the part between the dots. It is searched for by itself so
        // that a token logged only in part is noticed too.
        QVERIFY(!log.contains(token.section('.', 1, 1)));
    }

    // The 401 is logged as an HTTP failure with the server's text, and the exception that follows
    // from it gets a block of its own, which makes three with the sending block.
    void refusedLoginKeepsTokenAndLogsThreeBlocks()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase(), "old.token.held");
        await(FileLogger::init());
        server.script("POST", "/api/auth/login", 401, "bad", "text/plain");
        try {
            await(ApiSession::login("sara", "wrong"));
            QFAIL("login accepted");
        } catch (const ApiException &e) {
            // The same failure has three texts: the bare message, the display text with
            // "Exception: " in front, and the log line further down, which names the type
            // ApiException.
            QCOMPARE(e.message(), QStringLiteral("Login failed: bad"));
            QCOMPARE(e.displayText(), QStringLiteral("Exception: Login failed: bad"));
        }
        QCOMPARE(ApiSession::token(), std::optional<QString>("old.token.held"));
        const QList<Block> blocks = loginBlocks(sandbox);
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks[0].status(), QStringLiteral("SENDING"));
        QCOMPARE(blocks[1].status(), QStringLiteral("FAILED HTTP 401"));
        QCOMPARE(blocks[1].value("Response: "), QStringLiteral("bad"));
        QCOMPARE(blocks[2].status(), QStringLiteral("EXCEPTION"));
        QCOMPARE(blocks[2].value("Error: "), QStringLiteral("ApiException: Login failed: bad"));
        QVERIFY(!blocks[2].value("Stack: ").isEmpty());
        // "wrong" is the password given above; a refused login must not log it either.
        QVERIFY(!logText(sandbox).contains("wrong"));
    }

    void transportFailureLogsTwoBlocks()
    {
        ClientSandbox sandbox;
        int port = 0;
        {
            // The inner scope destroys the server again, leaving a port number on which nothing is
            // expected to listen. The login then fails in the transport, before any HTTP status
            // exists.
            ScriptedServer gone;
            port = gone.port();
        }
        sandbox.connect(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
        await(FileLogger::init());
        QVERIFY_THROWS_EXCEPTION(TransportException, await(ApiSession::login("sara", "x")));
        const QList<Block> blocks = loginBlocks(sandbox);
        // One block fewer than for a refused login: without an answer there is no "FAILED HTTP"
        // block.
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0].status(), QStringLiteral("SENDING"));
        QCOMPARE(blocks[1].status(), QStringLiteral("EXCEPTION"));
        QVERIFY(blocks[1].value("Error: ").startsWith("TransportException: "));
    }

    void answersOfTheWrongShape_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // All five rows throw FormatException and differ in the token left behind. A missing or
        // null token clears the held one; a token of another type, or a body that is not a JSON
        // object, leaves it in place.
        QTest::addColumn<bool>("tokenCleared"); // else the old token stays
        QTest::newRow("no token") << QByteArray(R"({"user":{"id":"u","username":"n"}})") << true;
        QTest::newRow("null token") << QByteArray(R"({"token":null,"user":{"id":"u","username":"n"}})") << true;
        QTest::newRow("number token") << QByteArray(R"({"token":5,"user":{"id":"u","username":"n"}})") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
    }
    void answersOfTheWrongShape()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, tokenCleared);
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase(), "old.token.held");
        server.script("POST", "/api/auth/login", 200, answer);
        QVERIFY_THROWS_EXCEPTION(FormatException, await(ApiSession::login("n", "p")));
        QCOMPARE(ApiSession::token(), tokenCleared ? std::nullopt : std::optional<QString>("old.token.held"));
    }

    // Pins the order inside login: the token is stored before the user is decoded. A caller that
    // sees the FormatException can therefore already have a new token in the session.
    void userOfTheWrongShapeFailsAfterTheTokenIsKept()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        // Connected without a token, so the one found after the failed login can only come from
        // the answer.
        sandbox.connect(server.apiBase());
        server.script("POST", "/api/auth/login", 200, R"({"token":"one-part","user":"sara"})");
        QVERIFY_THROWS_EXCEPTION(FormatException, await(ApiSession::login("n", "p")));
        QCOMPARE(ApiSession::token(), std::optional<QString>("one-part"));
        // This time the user is an object, but it has an id and no username.
        server.script("POST", "/api/auth/login", 200, R"({"token":"t2","user":{"id":"u"}})");
        QVERIFY_THROWS_EXCEPTION(FormatException, await(ApiSession::login("n", "p")));
    }

    // The server may hand out a token that is not in three parts. Login accepts it, and only the
    // database name is then unknown.
    void tokenOfOnePartHasNoDatabase()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("POST", "/api/auth/login", 200, loginAnswer("opaque-token"));
        const AppUser user = await(ApiSession::login("sara", "x"));
        QVERIFY(user.isAdmin());
        QCOMPARE(ApiSession::token(), std::optional<QString>("opaque-token"));
        QCOMPARE(ApiSession::currentDatabase(), std::nullopt);
    }

    void secretStoreFailurePropagates()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        await(FileLogger::init());
        server.script("POST", "/api/auth/login", 200, loginAnswer("a.b.c"));
        // The server accepts the login, so the failure arises only when the token is to be stored.
        // It must reach the caller with its own type and message, not turned into an ApiException.
        sandbox.secrets()->setFailure(QStringLiteral("keyring locked"));
        try {
            await(ApiSession::login("sara", "x"));
            QFAIL("no failure");
        } catch (const StorageException &e) {
            QCOMPARE(e.message(), QStringLiteral("keyring locked"));
        }
        QCOMPARE(loginBlocks(sandbox).last().value("Error: "), QStringLiteral("StorageException: keyring locked"));
        // Logout touches the store as well and passes the same failure on.
        QVERIFY_THROWS_EXCEPTION(StorageException, await(ApiSession::logout()));
        sandbox.secrets()->setFailure(std::nullopt);
    }

    void logoutForgetsEverythingButTheAddress()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("POST", "/api/auth/login", 200, loginAnswer(tokenWith(R"({"database":"db1"})")));
        await(ApiSession::login("sara", "x"));
        QVERIFY(sandbox.secrets()->values().contains("auth_token"));
        // Counted so that the comparison after logout shows it is purely local: the server hears
        // nothing of it.
        const int before = server.requests().size();
        await(ApiSession::logout());
        QCOMPARE(ApiSession::token(), std::nullopt);
        QCOMPARE(ApiSession::currentDatabase(), std::nullopt);
        QVERIFY(!sandbox.secrets()->values().contains("auth_token"));
        QCOMPARE(ApiSession::baseUrl(), server.apiBase());
        QCOMPARE(server.requests().size(), before);
        // The headers for later requests must lose the bearer too, not just the stored token.
        QVERIFY(!ApiTransport::headers().contains("Authorization"));
    }

    void extractDatabase_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<std::optional<QString>>("database");
        // Wraps an expected name; fromUtf8 is needed for the Arabic one. Rows that expect no
        // database use an empty optional instead.
        const auto db = [](const char *name) { return std::optional<QString>(QString::fromUtf8(name)); };
        // {"database":"db1"} is 18 bytes: its Base64 form needs "==" padding.
        QTest::newRow("padding left out") << tokenWith(R"({"database":"db1"})") << db("db1");
        QTest::newRow("padding kept") << "h." + QString::fromLatin1(QByteArray(R"({"database":"db1"})").toBase64())
                                             + ".s"
                                      << db("db1");
        // ">?" encodes with "+" and "/" in the standard alphabet, "-" and "_" in the URL-safe one.
        const QByteArray tricky = R"({"database":"d>?>?"})";
        // The letter d puts the first '>' at offset 14 and the last '?' at offset 17, each the
        // third byte of a group of three. Their low six bits are 62 and 63, the two digits on
        // which the alphabets differ. The text is 20 bytes long, so this row also ends in one "=".
        QTest::newRow("standard alphabet") << "h." + QString::fromLatin1(tricky.toBase64()) + ".s" << db("d>?>?");
        QTest::newRow("url-safe alphabet") << "h." + QString::fromLatin1(base64Url(tricky)) + ".s" << db("d>?>?");
        // The signature part may be missing; a payload after the first dot is enough.
        QTest::newRow("two parts only") << "h." + QString::fromLatin1(base64Url(R"({"database":"x"})")) << db("x");
        QTest::newRow("arabic name") << tokenWith(R"({"database":"قاعدة"})") << db("قاعدة");
        // In this row and the next the payload is sound, but the claim is not a string. The number
        // is not turned into "5".
        QTest::newRow("number") << tokenWith(R"({"database":5})") << std::optional<QString>();
        QTest::newRow("null") << tokenWith(R"({"database":null})") << std::optional<QString>();
        QTest::newRow("absent") << tokenWith(R"({"sub":"u"})") << std::optional<QString>();
        QTest::newRow("payload is a list") << tokenWith(R"(["database"])") << std::optional<QString>();
        QTest::newRow("payload not JSON") << tokenWith("database") << std::optional<QString>();
        QTest::newRow("bad base64") << "h.!!!*.s" << std::optional<QString>();
        // Four of the five characters make three bytes; the fifth carries only six bits, too few
        // for another byte.
        QTest::newRow("impossible length") << "h.abcde.s" << std::optional<QString>();
        // The byte 0xff occurs nowhere in valid UTF-8. The name must be refused, not returned with
        // a replacement character.
        QTest::newRow("bad utf-8") << "h." + QString::fromLatin1(base64Url("{\"database\":\"\xff\"}")) + ".s"
                                   << std::optional<QString>();
        QTest::newRow("one part") << "nodots" << std::optional<QString>();
        QTest::newRow("empty") << "" << std::optional<QString>();
        QTest::newRow("non-latin payload") << "h.قاعدة.s" << std::optional<QString>();
    }
    // Needs neither sandbox nor server, since the answer depends on the token passed in alone. A
    // token that cannot be read gives an empty optional, not an exception.
    void extractDatabase()
    {
        QFETCH(QString, token);
        QFETCH(std::optional<QString>, database);
        QCOMPARE(ApiSession::extractDatabase(token), database);
    }
};

class ApiClientUsersTest : public QObject
{
    Q_OBJECT
private slots:
    void listAndWrite()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase(), "t.o.k");
        server.script("GET", "/api/users", 200,
                      R"([{"id":"1","username":"a","role":"admin","isActive":true},{"id":"2","username":"b"}])");
        const QList<AppUser> users = await(UserAccountsApi::getUsers());
        QCOMPARE(users.size(), 2);
        QVERIFY(users[0].isAdmin() && users[0].isActive);
        // The second account in the answer has no role, and editor is what it gets by default.
        QCOMPARE(users[1].role, QStringLiteral("editor"));
        QCOMPARE(server.lastRequest().header("Authorization"), QStringLiteral("Bearer t.o.k"));

        // The id contains a slash so that the update and delete below show whether it is escaped
        // in the path.
        const AppUser user("u/1", "b", "pw", "Bee", "editor", true, {"x", "y"});
        server.script("POST", "/api/users", 201, "{}");
        await(UserAccountsApi::addUser(user));
        QCOMPARE(QJsonDocument::fromJson(server.lastRequest().body).object(), user.toMap());

        // The id is one path segment on the wire (the server decodes the path it records).
        server.script("PUT", "/api/users/u/1", 200, "{}");
        await(UserAccountsApi::updateUser(user));
        QCOMPARE(server.lastRequest().method, QStringLiteral("PUT"));
        QCOMPARE(server.lastRequest().target, QStringLiteral("/api/users/u%2F1"));
        QCOMPARE(QJsonDocument::fromJson(server.lastRequest().body).object(), user.toMap());

        server.script("DELETE", "/api/users/u/1", 200, "{}");
        await(UserAccountsApi::deleteUser("u/1"));
        QCOMPARE(server.lastRequest().method, QStringLiteral("DELETE"));
        QCOMPARE(server.lastRequest().target, QStringLiteral("/api/users/u%2F1"));
    }

    void failures_data()
    {
        // Names the call to make, since a data row cannot hold the call itself as plainly;
        // failures() picks it by comparing this text.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("load 500") << "get" << 500 << "Failed to load users";
        // A status from the 2xx range is not enough: adding succeeds with 201 and updating with
        // 200, as listAndWrite shows, and each is refused here with the other's code. Deleting
        // accepts 200 but not 204.
        QTest::newRow("add 200") << "add" << 200 << "Failed to add user";
        QTest::newRow("update 201") << "update" << 201 << "Failed to update user";
        QTest::newRow("delete 204") << "delete" << 204 << "Failed to delete user";
    }
    void failures()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, message);
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // The fallback answers whatever path is asked for, so one line serves all four operations.
        // A 204 answer carries no body, hence the empty one.
        server.setFallback(
            ScriptedResponse{status, status == 204 ? QByteArray() : QByteArray("{}"), "application/json", 0, false});
        const AppUser user("1", "a", "", "a", "editor", true, {});
        try {
            if (operation == "get") await(UserAccountsApi::getUsers());
            if (operation == "add") await(UserAccountsApi::addUser(user));
            if (operation == "update") await(UserAccountsApi::updateUser(user));
            if (operation == "delete") await(UserAccountsApi::deleteUser("1"));
            // Reached when the call did not throw, and also when the operation text matches none
            // of the four, so a mistyped row fails too.
            QFAIL("no failure");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void oneBadUserFailsTheList()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // The second account gives isActive as the string "1", which is refused, while the login
        // answer in successfulLogin passes with the number 1. The good first account does not
        // rescue the list.
        server.script("GET", "/api/users", 200,
                      R"([{"id":"1","username":"a"},{"id":"2","username":"b","isActive":"1"}])");
        QVERIFY_THROWS_EXCEPTION(FormatException, await(UserAccountsApi::getUsers()));
        // A list wrapped in an object is refused as well: the answer itself must be the array.
        server.script("GET", "/api/users", 200, R"({"users":[]})");
        QVERIFY_THROWS_EXCEPTION(FormatException, await(UserAccountsApi::getUsers()));
    }
};

// Both classes declare Q_OBJECT in a .cpp file, so the .moc include below has to follow them; that
// one include serves both.
PUBLISHING_TEST(ApiClientLoginTest)
PUBLISHING_TEST(ApiClientUsersTest)
#include "api_client_login_test.moc"
