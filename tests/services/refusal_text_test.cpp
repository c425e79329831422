// What a refused answer reads as on screen: the server's own words when it gave some, a
// short Arabic sentence for a server failure, a gateway's or a proxy's HTML page and a full
// disk, never the markup itself.
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

Q_DECLARE_METATYPE(FailureText)

class RefusalTextTest : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<FailureText>("mode");
        QTest::addColumn<QString>("expected");
        const QByteArray page = "<html><body>Internal Server Error</body></html>";
        const QString serverFailure = QStringLiteral("حدث خطأ في السيرفر (HTTP 500)، حاول مرة أخرى");
        const QString diskFull =
            QStringLiteral("لا توجد مساحة كافية على قرص السيرفر: لم يُحفظ شيء. أفرغ بعض المساحة ثم حاول مرة أخرى");
        const QByteArray arabicError = QStringLiteral(R"({"error":"اسم الكتاب مطلوب"})").toUtf8();
        QTest::newRow("JSON error") << 400 << arabicError << QByteArray("application/json") << FailureText::Message
                                    << QStringLiteral("اسم الكتاب مطلوب");
        QTest::newRow("JSON error, with body")
            << 409 << arabicError << QByteArray("application/json") << FailureText::MessageBody
            << QStringLiteral("Failed to add book: اسم الكتاب مطلوب");
        QTest::newRow("plain text") << 403 << QStringLiteral("لا تملك صلاحية").toUtf8()
                                    << QByteArray("text/plain; charset=utf-8") << FailureText::Message
                                    << QStringLiteral("لا تملك صلاحية");
        QTest::newRow("HTML 500") << 500 << page << QByteArray("text/html") << FailureText::Message << serverFailure;
        QTest::newRow("HTML 500, with body")
            << 500 << page << QByteArray("text/html") << FailureText::MessageBody << serverFailure;
        QTest::newRow("HTML without a type")
            << 500 << page << QByteArray() << FailureText::HttpStatusBody << serverFailure;
        QTest::newRow("empty 500") << 500 << QByteArray() << QByteArray("text/plain") << FailureText::Message
                                   << QStringLiteral("Failed to add book");
        QTest::newRow("gateway page") << 502 << page << QByteArray("text/html") << FailureText::MessageStatusBody
                                      << QStringLiteral("السيرفر غير متاح حالياً (HTTP 502)، حاول مرة أخرى بعد قليل");
        QTest::newRow("HTML 404, with body") << 404 << page << QByteArray("text/html") << FailureText::MessageBody
                                             << QStringLiteral("رد غير متوقع من السيرفر (HTTP 404)");
        QTest::newRow("empty 404") << 404 << QByteArray() << QByteArray() << FailureText::Message
                                   << QStringLiteral("Failed to add book");
        QTest::newRow("disk full, JSON") << 507 << QByteArray(R"({"error":"x"})") << QByteArray("application/json")
                                         << FailureText::Message << diskFull;
        QTest::newRow("disk full, nothing")
            << 507 << QByteArray() << QByteArray() << FailureText::MessageBody << diskFull;
        QTest::newRow("English plain text") << 400 << QByteArray("boom") << QByteArray("text/plain")
                                            << FailureText::MessageBody << QStringLiteral("Failed to add book: boom");
        QTest::newRow("a long dump") << 400 << QByteArray(600, 'x') << QByteArray("text/plain") << FailureText::Message
                                     << QStringLiteral("Failed to add book");
        QTest::newRow("bytes that are no text")
            << 400 << QByteArray("\xff\xfe\xfd") << QByteArray("text/plain; charset=utf-8") << FailureText::Message
            << QStringLiteral("Failed to add book");
    }
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(FailureText, mode);
        QFETCH(QString, expected);
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase(), "h.p.s");
        server.script("PUT", "/api/books/b-1", status, body, contentType);
        try {
            await(ApiTransport::send(ApiRequest::put("/books/b-1").failure("Failed to add book", mode)));
            QFAIL("accepted");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), expected);
        }
    }

    // The login answered by a proxy's error page.
    void loginAnsweredWithAPage()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("POST", "/api/auth/login", 500, "<html><body>Internal Server Error</body></html>", "text/html");
        try {
            await(ApiSession::login("sara", "secret"));
            QFAIL("logged in");
        } catch (const ApiException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("Exception: حدث خطأ في السيرفر (HTTP 500)، حاول مرة أخرى"));
        }
    }

    // An add refused by the server says why in its words, not "Failed to add book".
    void addRefusedByTheServer()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase(), "h.p.s");
        server.script("POST", "/api/books", 400, QStringLiteral("اسم الكتاب مطلوب").toUtf8(),
                      "text/plain; charset=utf-8");
        try {
            await(ApiService::saveBook(PublishingBook()));
            QFAIL("saved");
        } catch (const ApiException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("Exception: اسم الكتاب مطلوب"));
        }
        QCOMPARE(server.requests().size(), 1); // a refusal is an answer: not sent again
    }
};

PUBLISHING_TEST(RefusalTextTest)
#include "refusal_text_test.moc"
