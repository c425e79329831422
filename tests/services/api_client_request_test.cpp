// The shared request path of the REST client, against the scripted server on 127.0.0.1.
#include "services/api_transport.h"
#include "services/list_readers.h"
#include "support/await.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace TestSupport;

namespace {
// Waits for one request and hands back its answer. A refused status, a time-out or a broken
// connection comes out of here as a C++ exception, which is what the try blocks below catch.
// `limitMs` bounds the waiting in the test and is separate from the request's own deadline.
ApiResponse run(ApiRequest request, int limitMs = 20000)
{
    return await(ApiTransport::send(std::move(request)), limitMs);
}

// Takes a literal whose bytes need not be valid UTF-8, such as "\xe9". The length is found from
// the terminating zero, so a literal with a zero byte inside would be cut there.
QByteArray latin1Bytes(const char *text)
{
    return QByteArray(text);
}

// Answers every request on 127.0.0.1 with the same bytes, sent at once, and closes the
// connection: an answer exactly as it arrives when a connection breaks.
class WireAnswers
{
public:
    // Once the constructor returns the port is known and connections are queued by the kernel, so
    // a request may be sent at once, even before the thread reaches its first accept. The thread
    // holds `this`; the thread member and the declared destructor leave the object neither
    // copyable nor movable, so that pointer stays good.
    explicit WireAnswers(QByteArray bytes) : bytes_(std::move(bytes))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port stays 0 and the kernel picks a free one. Tests running side by side
        // then do not fight over a fixed number; getsockname below reads back which port was
        // given.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listen_, 16);
        // Both input and output of getsockname: it must hold the room available before the call.
        socklen_t size = sizeof address;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
        // Started last: serve() reads the listening socket without a lock, so the socket has to be
        // ready before the thread exists.
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters. Shutting the listening socket down wakes a blocked accept with an error,
    // which ends serve(); only then can the join return. The descriptor is closed after the join,
    // so the thread cannot call accept on a number that has since been reused. A std::thread
    // destroyed while still joinable would end the process.
    ~WireAnswers()
    {
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

private:
    // Serves one connection at a time until accept fails, which is how the destructor stops it.
    // The request is read to its end before answering, because closing a socket with unread bytes
    // can reset the connection and throw away an answer the client has not read yet. MSG_NOSIGNAL
    // keeps a client that already left from killing the process with SIGPIPE.
    void serve()
    {
        for (;;) {
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            // The request's head and its short body, then the answer in one write.
            QByteArray request;
            char buffer[4096];
            // Position of the blank line that ends the head. It stays -1 when the client closes
            // before sending a whole head; the body loop is then skipped and the answer is still
            // written.
            qsizetype end = -1;
            while ((end = request.indexOf("\r\n\r\n")) < 0) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, n);
            }
            const QByteArray lengthField = "content-length:";
            // Header names are case-insensitive, so the search runs on a lower-case copy.
            // Lower-casing bytes does not move them, so the position found also fits the original
            // request.
            const qsizetype at = request.toLower().indexOf(lengthField);
            // For "Content-Length: 7\r\n" the part after the 15 letters of the field name is " 7",
            // trimmed and read as 7. A request without the field, such as a plain GET, counts as
            // having no body.
            const qsizetype length =
                at < 0 ? 0
                       : request.mid(at + lengthField.size(), request.indexOf('\r', at) - at - lengthField.size())
                             .trimmed()
                             .toLongLong();
            // The whole request is the head up to `end`, the four bytes of the blank line, and
            // `length` bytes of body. Part or all of the body may have come with the head, in
            // which case fewer reads, or none, are needed here.
            while (end >= 0 && request.size() < end + 4 + length) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, n);
            }
            ::send(fd, bytes_.constData(), size_t(bytes_.size()), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

    // Set before the thread starts and not changed afterwards, so the thread reads it without a
    // lock.
    QByteArray bytes_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};
}

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row, where QFETCH picks the row's values by column name. The tests start their own servers on
// free ports and share no state through members, so they do not depend on each other's order.
class ApiClientRequestTest : public QObject
{
    Q_OBJECT
private slots:
    void sendsMethodPathBodyAndStandardHeaders_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("expectedBody");
        QTest::newRow("GET") << "GET" << QByteArray();
        // Keys as given, not sorted; a whole real keeps its ".0".
        QTest::newRow("POST object") << "POST" << QByteArray(R"({"b":"ب","a":1,"r":10.0})");
        QTest::newRow("PUT array") << "PUT" << QByteArray(R"([1,{"x":true}])");
        QTest::newRow("DELETE") << "DELETE" << QByteArray();
    }
    void sendsMethodPathBodyAndStandardHeaders()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, expectedBody);
        ScriptedServer server;
        server.script(method, "/api/x/things", 200, "{}");
        const QString url = server.apiBase() + "/x/things";
        // The method arrives as text because the scripted server matches on text. DELETE is the
        // last branch, so a new row with another method name would be sent as DELETE unless a
        // branch is added.
        ApiRequest request = ApiRequest::absolute(method == "GET"    ? HttpMethod::Get
                                                  : method == "POST" ? HttpMethod::Post
                                                  : method == "PUT"  ? HttpMethod::Put
                                                                     : HttpMethod::Delete,
                                                  url);
        // Only POST and PUT are given a body; the GET and DELETE rows expect an empty one. The
        // pairs are listed with "b" before "a" on purpose, since a writer that sorted its keys
        // would produce different bytes.
        if (method == "POST") request.body(JsonWrite::Object{{"b", "ب"}, {"a", 1}, {"r", 10.0}});
        if (method == "PUT") request.body(JsonWrite::Array{1, JsonWrite::Object{{"x", true}}});
        run(request);
        const RecordedRequest got = server.lastRequest();
        QCOMPARE(got.method, method);
        QCOMPARE(got.path, QStringLiteral("/api/x/things"));
        QCOMPARE(got.body, expectedBody);
        // Checked for the rows without a body too: the standard header set names JSON as the type
        // even on GET and DELETE.
        QCOMPARE(got.header("Content-Type"), QStringLiteral("application/json"));
        QVERIFY(!got.hasHeader("Authorization")); // no token held in this test
    }

    void headerSets()
    {
        ScriptedServer server;
        server.script("POST", "/up", 200, "{}");
        run(ApiRequest::absolute(HttpMethod::Post, server.origin() + "/up").rawBody("\x00\x01raw"));
        QCOMPARE(server.lastRequest().header("Content-Type"), QStringLiteral("application/octet-stream"));
        QCOMPARE(server.lastRequest().body, QByteArray("\x00\x01raw"));

        // With no header set, neither the type nor the login header may be sent, not even a
        // default type for an empty POST.
        run(ApiRequest::absolute(HttpMethod::Post, server.origin() + "/up").headers(HeaderSet::None));
        QVERIFY(!server.lastRequest().hasHeader("Content-Type"));
        QVERIFY(!server.lastRequest().hasHeader("Authorization"));

        run(ApiRequest::absolute(HttpMethod::Post, server.origin() + "/up")
                .body(JsonWrite::Object{})
                .headers(HeaderSet::ContentTypeOnly));
        QCOMPARE(server.lastRequest().header("Content-Type"), QStringLiteral("application/json"));
    }

    // An empty `accepted` list stands for "any status". The create and read rows show that a 2xx
    // status is not enough by itself: 200 is refused where 201 is asked for, and the other way
    // round.
    void statusRules_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<int>>("accepted");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("create 201") << "POST" << QList<int>{201} << 201 << true;
        QTest::newRow("create 200 refused") << "POST" << QList<int>{201} << 200 << false;
        QTest::newRow("read 200") << "GET" << QList<int>{200} << 200 << true;
        QTest::newRow("read 201 refused") << "GET" << QList<int>{200} << 201 << false;
        QTest::newRow("delete 204 refused") << "DELETE" << QList<int>{200} << 204 << false;
        QTest::newRow("200 or 201: 200") << "POST" << QList<int>{200, 201} << 200 << true;
        QTest::newRow("404 refused") << "GET" << QList<int>{200} << 404 << false;
        QTest::newRow("any: 500") << "PUT" << QList<int>{} << 500 << true;
    }
    void statusRules()
    {
        QFETCH(QString, method);
        QFETCH(QList<int>, accepted);
        QFETCH(int, status);
        QFETCH(bool, ok);
        ScriptedServer server;
        // HTTP allows no body on a 204 answer, so the script must not send one.
        server.script(method, "/r", status, status == 204 ? QByteArray() : QByteArray("{}"));
        HttpMethod m = method == "POST"     ? HttpMethod::Post
                       : method == "PUT"    ? HttpMethod::Put
                       : method == "DELETE" ? HttpMethod::Delete
                                            : HttpMethod::Get;
        ApiRequest request = ApiRequest::absolute(m, server.origin() + "/r").failure("Failed to delete thing");
        // The empty list has to be tested first, since the other branches index into it. accept()
        // is called with one status or with two, which is why the lengths are told apart; a row
        // with three would lose its third.
        if (accepted.isEmpty())
            request.acceptAny();
        else if (accepted.size() == 1)
            request.accept(accepted[0]);
        else
            request.accept(accepted[0], accepted[1]);
        if (ok) {
            QCOMPARE(run(request).status, status);
        } else {
            // QFAIL records the failure and returns from the slot rather than throwing, so the
            // catch below cannot swallow it. The message is exactly the request's own text;
            // displayText() is that text with "Exception: " in front.
            try {
                run(request);
                QFAIL("status accepted");
            } catch (const ApiException &e) {
                QCOMPARE(e.message(), QStringLiteral("Failed to delete thing"));
                QCOMPARE(e.displayText(), QStringLiteral("Exception: Failed to delete thing"));
            }
        }
    }

    // The kind travels as an int column and is cast back in the test. With the message "Failed",
    // status 409 and body "boom", the kinds give "Failed", "Failed: boom", "Failed [409]: boom"
    // and "HTTP 409: boom"; the last one leaves the request's message out.
    void failureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("expected");
        const int message = int(FailureText::Message), body = int(FailureText::MessageBody),
                  statusBody = int(FailureText::MessageStatusBody), http = int(FailureText::HttpStatusBody),
                  server = int(FailureText::ServerError), anyText = int(FailureText::ServerErrorAnyText);
        QTest::newRow("message") << message << QByteArray("boom") << QByteArray("text/plain") << "Failed";
        QTest::newRow("body") << body << QByteArray("boom") << QByteArray("text/plain") << "Failed: boom";
        QTest::newRow("status body") << statusBody << QByteArray("boom") << QByteArray("text/plain")
                                     << "Failed [409]: boom";
        QTest::newRow("http") << http << QByteArray("boom") << QByteArray("text/plain") << "HTTP 409: boom";
        QTest::newRow("server error text")
            << server << QByteArray(R"({"error":"الفترة مقفلة"})") << QByteArray("application/json") << "الفترة مقفلة";
        // An empty "error" falls back to the request's message here, while the any-text kind
        // further down passes the empty text on. That is the difference between the two kinds
        // which these rows pin down.
        QTest::newRow("server error empty")
            << server << QByteArray(R"({"error":""})") << QByteArray("application/json") << "Failed";
        QTest::newRow("server error not JSON") << server << QByteArray("<html>") << QByteArray("text/html") << "Failed";
        QTest::newRow("server error number")
            << server << QByteArray(R"({"error":5})") << QByteArray("application/json") << "Failed";
        QTest::newRow("any text empty") << anyText << QByteArray(R"({"error":""})") << QByteArray("application/json")
                                        << "";
        // Null is not a text, so even the any-text kind falls back to the message. The same goes
        // for an answer that is an array and so has no "error" field to look up.
        QTest::newRow("any text null") << anyText << QByteArray(R"({"error":null})") << QByteArray("application/json")
                                       << "Failed";
        QTest::newRow("any text array answer")
            << anyText << QByteArray(R"(["error"])") << QByteArray("application/json") << "Failed";
        QTest::newRow("any text plain") << anyText << QByteArray("denied") << QByteArray("text/plain") << "Failed";
    }
    void failureTexts()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, expected);
        ScriptedServer server;
        server.script("POST", "/f", 409, body, contentType);
        try {
            run(ApiRequest::absolute(HttpMethod::Post, server.origin() + "/f")
                    .body(JsonWrite::Object{})
                    .failure("Failed", FailureText(kind)));
            QFAIL("no failure");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), expected);
        }
    }

    // Three rules are covered: a stated charset decides; without one, JSON is UTF-8 and other
    // types are Latin-1; an unknown charset name counts as Latin-1. Type and charset names are
    // matched without regard to case or quotes.
    void bodyDecodedByCharset_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QByteArray arabicUtf8 = QStringLiteral("كتاب").toUtf8();
        QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << arabicUtf8 << "كتاب";
        QTest::newRow("json upper case") << QByteArray("Application/JSON") << arabicUtf8 << "كتاب";
        QTest::newRow("text without charset is Latin-1")
            << QByteArray("text/plain") << latin1Bytes("caf\xe9") << "café";
        // The bytes C3 A9 are one "é" in UTF-8 but two characters in Latin-1. Expecting "Ã©"
        // proves that the bytes were not guessed to be UTF-8.
        QTest::newRow("no content type is Latin-1") << QByteArray() << latin1Bytes("\xc3\xa9") << "Ã©";
        QTest::newRow("text with utf-8") << QByteArray("text/plain; charset=utf-8") << arabicUtf8 << "كتاب";
        // A stated charset wins over the UTF-8 default of JSON: the single byte E9 is "é" in
        // Latin-1 and would be invalid as UTF-8.
        QTest::newRow("json with latin-1")
            << QByteArray("application/json; charset=ISO-8859-1") << latin1Bytes("\"\xe9\"") << "\"é\"";
        QTest::newRow("quoted charset") << QByteArray("text/html; charset=\"UTF-8\"") << arabicUtf8 << "كتاب";
        QTest::newRow("unknown charset falls back to Latin-1")
            << QByteArray("text/plain; charset=x-nothing") << latin1Bytes("\xe9") << "é";
    }
    void bodyDecodedByCharset()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        ScriptedServer server;
        server.script("GET", "/t", 200, bytes, contentType);
        const ApiResponse r = run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/t"));
        QCOMPARE(r.text(), expected);
        // A failure message carries the decoded body too.
        server.script("GET", "/u", 500, bytes, contentType);
        try {
            run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/u").failure("F", FailureText::MessageBody));
            QFAIL("no failure");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), "F: " + expected);
        }
    }

    // The bytes FF and FE cannot occur in UTF-8. The request itself succeeds with its 200; the
    // failure comes only when the body is read, whether as text or as JSON.
    void invalidUtf8IsAFormatFailure()
    {
        ScriptedServer server;
        server.script("GET", "/t", 200, latin1Bytes("{\"a\":\"\xff\xfe\"}"), "application/json");
        const ApiResponse r = run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/t"));
        QVERIFY_THROWS_EXCEPTION(FormatException, r.text());
        QVERIFY_THROWS_EXCEPTION(FormatException, r.object());
    }

    // Works on an answer filled in by hand, with no server. The same object gets new bytes again
    // and again, so each reading must start from the current bytes and may not keep an earlier
    // parse.
    void jsonShapes()
    {
        ApiResponse r;
        r.contentType = "application/json";
        r.bytes = R"([{"a":1},{"b":2}])";
        QCOMPARE(r.array().size(), 2);
        QCOMPARE(ListReaders::objectsOf(r.array()).at(1).value("b").toInt(), 2);
        try {
            r.object();
            QFAIL("array read as object");
        } catch (const FormatException &e) {
            // The failure has to name both the shape that was wanted and the shape that came.
            QVERIFY2(e.message().contains("JSON object") && e.message().contains("JSON array"),
                     qPrintable(e.message()));
        }
        r.bytes = R"({"a":[]})";
        QCOMPARE(r.object().value("a").toArray().size(), 0);
        QVERIFY_THROWS_EXCEPTION(FormatException, r.array());
        // The array itself is well formed; it is the second element, a number, that objectsOf must
        // refuse instead of skipping it or reading it as an empty object.
        r.bytes = R"([{"a":1},3])";
        QVERIFY_THROWS_EXCEPTION(FormatException, ListReaders::objectsOf(r.array()));
        r.bytes = "<html>oops</html>";
        try {
            r.json();
            QFAIL("HTML read as JSON");
        } catch (const FormatException &e) {
            QVERIFY2(e.message().startsWith("The answer is not JSON"), qPrintable(e.message()));
        }
        r.bytes = "";
        QVERIFY_THROWS_EXCEPTION(FormatException, r.json());
        // A bare number or text is a complete JSON value, so json() must take it although it is
        // neither an object nor an array.
        r.bytes = "42";
        QCOMPARE(r.json().toInt(), 42);
        // This would be fine between brackets, but alone it is two values. A parser that wraps the
        // answer in an array to read scalars must still refuse it.
        r.bytes = "1,2";
        QVERIFY_THROWS_EXCEPTION(FormatException, r.json());
        r.bytes = "\"x\"";
        QCOMPARE(r.json().toString(), QStringLiteral("x"));
    }

    // The JSON of a UTF-8 answer is parsed from its bytes: it must read exactly as the body's
    // text does, and fail where the text fails.
    void jsonReadsAsItsText_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        const QByteArray json = "application/json";
        QTest::newRow("list of objects") << json << QByteArray("[{\"a\":\"كتاب\",\"b\":1.5},{\"c\":null}]") << true;
        QTest::newRow("object") << json << QByteArray("{\"items\":[{\"bookid\":\"b1\"}],\"n\":-2}") << true;
        QTest::newRow("scalar with blanks") << json << QByteArray(" 7 ") << true;
        QTest::newRow("text scalar") << json << QByteArray("\"نص\"") << true;
        QTest::newRow("escaped texts") << json << QByteArray("[\"\\u0643\\u062a\", \"a\\\"b\", \"\\ud83d\\ude00\"]")
                                       << true;
        QTest::newRow("byte-order mark") << json << QByteArray("\xEF\xBB\xBF[1,2]") << true;
        QTest::newRow("utf8 spelt otherwise")
            << QByteArray("application/json; charset=UTF8") << QByteArray("[\"ب\"]") << true;
        QTest::newRow("latin-1 json") << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("[\"\xe9\"]")
                                      << true;
        // C3 announces a two-byte character, but the next byte is the closing quote and not a
        // continuation byte.
        QTest::newRow("invalid utf-8 in a list") << json << QByteArray("[{\"a\":\"\xc3\"}]") << false;
        // C0 AF is a two-byte spelling of "/", which UTF-8 forbids because a shorter one exists. A
        // lenient decoder would let it through.
        QTest::newRow("overlong encoding") << json << QByteArray("[\"\xc0\xaf\"]") << false;
        QTest::newRow("cut short") << json << QByteArray("[{\"a\":1},{\"b\":") << false;
        QTest::newRow("two values") << json << QByteArray("[1] [2]") << false;
        QTest::newRow("empty") << json << QByteArray() << false;
        QTest::newRow("html") << QByteArray("text/html") << QByteArray("<p>خطأ</p>") << false;
    }
    void jsonReadsAsItsText()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        ApiResponse r;
        r.contentType = contentType;
        r.bytes = bytes;
        // Wraps the value in an array so that a scalar can be written too, since a JSON document
        // holds an array or an object. The value 7 becomes "[7]", and two results can be compared
        // as text.
        const auto written = [](const QJsonValue &value) {
            return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
        };
        // The expected result comes from the decoded text, not from the table; `valid` only guards
        // against a row that fails or succeeds unexpectedly. Failures are turned into text with a
        // prefix, so the comparison at the end covers the wording of the message as well as the
        // value.
        QString expected;
        try {
            expected = written(ApiTransport::decodeJson(r.text()));
            QVERIFY(valid);
        } catch (const FormatException &e) {
            QVERIFY2(!valid, qPrintable(e.message()));
            expected = QStringLiteral("failure: ") + e.message();
        }
        QString got;
        try {
            got = written(r.json());
        } catch (const FormatException &e) {
            got = QStringLiteral("failure: ") + e.message();
        }
        QCOMPARE(got, expected);
    }

    // A number counts as an integer by its value and not by its spelling: 17.0 gives 17, while 1.5
    // is refused rather than rounded. 1e12 is whole but beyond the int maximum of 2147483647. The
    // text "17" is not converted, and a missing or null field is a failure, not 0.
    void intField_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("integer") << QByteArray(R"({"nextNumber":17})") << true << 17;
        QTest::newRow("integral real") << QByteArray(R"({"nextNumber":17.0})") << true << 17;
        QTest::newRow("fraction") << QByteArray(R"({"nextNumber":1.5})") << false << 0;
        QTest::newRow("text") << QByteArray(R"({"nextNumber":"17"})") << false << 0;
        QTest::newRow("missing") << QByteArray(R"({})") << false << 0;
        QTest::newRow("null") << QByteArray(R"({"nextNumber":null})") << false << 0;
        QTest::newRow("too large") << QByteArray(R"({"nextNumber":1e12})") << false << 0;
    }
    void intField()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (ok)
            QCOMPARE(ListReaders::intField(object, "nextNumber"), value);
        else
            QVERIFY_THROWS_EXCEPTION(FormatException, ListReaders::intField(object, "nextNumber"));
    }

    void deadlineAbortsAsTimeout()
    {
        ScriptedServer server;
        server.script("GET", "/slow", ScriptedResponse{200, "{}", "application/json", 0, true});
        QElapsedTimer clock;
        clock.start();
        try {
            // The deadline of 300 ms must strike well before the test's own limit of 5000 ms, or
            // the wrong time-out would be seen. The message gives the deadline in seconds, so 300
            // appears as 0.3.
            run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/slow").deadline(300), 5000);
            QFAIL("no time-out");
        } catch (const TimeoutException &e) {
            QCOMPARE(e.message(), QStringLiteral("لم يرد السيرفر خلال 0.3 ثانية"));
            QCOMPARE(e.kindName(), QStringLiteral("TimeoutException"));
        }
        // Leaves a slow machine ten times the deadline, yet stays below the 5000 ms limit, so it
        // shows that the deadline ended the wait.
        QVERIFY(clock.elapsed() < 3000);
        // A quick answer within the deadline is a normal answer.
        server.script("GET", "/quick", 200, "{}");
        QCOMPARE(run(ApiRequest::absolute(HttpMethod::Get, server.origin() + "/quick").deadline(2000)).status, 200);
    }

    // The connection closes partway through the body: no answer, whatever its status said,
    // so that a refusal cut short is never read as the server's refusal (a save whose outcome
    // is unknown would be given up as refused). Qt finished such a refusal as if it came whole
    // when its first bytes and the close came together.
    void answerCutShortIsBroken_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("method");
        QTest::newRow("read 200") << 200 << "GET";
        QTest::newRow("create 201") << 201 << "POST";
        QTest::newRow("refusal 400") << 400 << "POST";
        QTest::newRow("not found 404") << 404 << "GET";
        QTest::newRow("conflict 409") << 409 << "POST";
        QTest::newRow("server 500") << 500 << "PUT";
    }
    void answerCutShortIsBroken()
    {
        QFETCH(int, status);
        QFETCH(QString, method);
        const QByteArray body = R"({"error":"رقم مكرر","sameContent":true})";
        // The length is that of the whole body in bytes, 46 here, as the Arabic letters take two
        // bytes each. Sending only the first five bytes, `{"err`, then breaks the promise made in
        // the head.
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(status)
                                + " X\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        const HttpMethod m = method == "POST" ? HttpMethod::Post : method == "PUT" ? HttpMethod::Put : HttpMethod::Get;
        // Asked a few times: Qt may send a request again by itself on a connection that closed.
        for (int i = 0; i < 3; ++i) {
            WireAnswers server(head + body.left(5));
            try {
                // Any status is accepted, so the status cannot be what makes the request fail.
                // Only a TransportException is caught; another kind of exception would leave the
                // slot and fail the test.
                ApiRequest request = ApiRequest::absolute(m, server.origin() + "/r").acceptAny();
                if (m != HttpMethod::Get) request.body(JsonWrite::Object{{"a", 1}});
                const ApiResponse answer = run(request);
                QFAIL(qPrintable(QStringLiteral("a cut answer taken as whole: %1 with %2 bytes")
                                     .arg(answer.status)
                                     .arg(answer.bytes.size())));
            } catch (const TransportException &) {}
        }
        // The same answer whole is the answer.
        WireAnswers whole(head + body);
        const ApiResponse answer = run(ApiRequest::absolute(m, whole.origin() + "/r").acceptAny());
        QCOMPARE(answer.status, status);
        // "sameContent" is the last field of the body, so finding it true shows that the answer
        // was read to its end.
        QCOMPARE(answer.json().toObject().value("sameContent").toBool(), true);
    }

    void transportFailures()
    {
        int port = 0;
        {
            // Lives only for this block, to obtain a port that was free a moment ago. Once it is
            // destroyed nothing listens there, and connecting is refused at once instead of timing
            // out.
            ScriptedServer gone;
            port = gone.port();
        }
        try {
            run(ApiRequest::absolute(HttpMethod::Get, QStringLiteral("http://127.0.0.1:%1/api/ping").arg(port)));
            QFAIL("no failure");
        } catch (const TransportException &e) {
            QVERIFY2(e.message().contains("refused", Qt::CaseInsensitive), qPrintable(e.message()));
        }
        // An address that cannot be used is reported as the same kind of failure as a dead
        // connection, so callers need no separate case for it.
        QVERIFY_THROWS_EXCEPTION(TransportException, run(ApiRequest::absolute(HttpMethod::Get, "not an address")));
    }

    // The characters that would end or split a segment are escaped, and so is the percent sign:
    // "..%2F" becomes "..%252F", which decodes once to the text given. Arabic is escaped byte by
    // byte in UTF-8, so three letters give six escapes.
    void pathSegments_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("uuid") << "3f2a-11"
                              << "3f2a-11";
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb";
        QTest::newRow("query and fragment") << "x?y#z"
                                            << "x%3Fy%23z";
        QTest::newRow("dots inside") << "a..b"
                                     << "a..b";
        QTest::newRow("blank") << "a b"
                               << "a%20b";
        QTest::newRow("percent") << "100%"
                                 << "100%25";
        QTest::newRow("dot dot with more") << "..%2F"
                                           << "..%252F";
        // Comes back unchanged because escaping cannot help here; the refusal happens when the
        // request is sent, as the last test shows.
        QTest::newRow("dot dot") << ".."
                                 << "..";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("arabic") << "كتب"
                                << "%D9%83%D8%AA%D8%A8";
    }
    void pathSegments()
    {
        QFETCH(QString, segment);
        QFETCH(QString, encoded);
        QCOMPARE(ApiTransport::pathSegment(segment), encoded);
    }

    void encodedSegmentStaysOneSegmentOnTheWire()
    {
        ScriptedServer server;
        // Answers requests that have no script of their own, so whatever path is really sent gets
        // a 200 and can be examined afterwards.
        server.setFallback(ScriptedResponse{200, "{}", "application/json", 0, false});
        run(ApiRequest::absolute(HttpMethod::Delete,
                                 server.apiBase() + "/books/" + ApiTransport::pathSegment("../users")));
        // Compares the target as sent, with its escapes. Had the slash gone out unescaped, the
        // path could have been resolved to /api/users and the delete would have reached another
        // resource.
        QCOMPARE(server.lastRequest().target, QStringLiteral("/api/books/..%2Fusers"));
        // A whole "." or ".." segment cannot be encoded (URLs read "%2E" as "."): refused
        // with the operation's message, nothing sent.
        const int before = server.requests().size();
        // The third path writes its dots as escapes in mixed case, in the middle of the path and
        // with a query behind it, so a check for a literal ".." at the end would miss it.
        for (const QString &path : {"/books/" + ApiTransport::pathSegment("."),
                                    "/books/" + ApiTransport::pathSegment(".."), QString("/books/%2E%2e/x?y=1")}) {
            try {
                run(ApiRequest::del(path).failure("Failed to delete book"));
                QFAIL("dot segment sent");
            } catch (const ApiException &e) {
                QCOMPARE(e.message(), QStringLiteral("Failed to delete book"));
            }
        }
        QCOMPARE(server.requests().size(), before);
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc output has to be
// included here, after the class; without it the link would fail for want of the meta-object.
PUBLISHING_TEST(ApiClientRequestTest)
#include "api_client_request_test.moc"
