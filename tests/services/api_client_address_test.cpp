// Server address handling of the REST client: normalisation, start-up, saving, the saved
// list, the headers and the connection probe (against the scripted server).
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>

using namespace TestSupport;

// Follows a server address from what the user types to the requests sent to it.
// normalizeServerUrl() gives the one accepted form or an empty string; setServerUrl() stores that
// form, init() reads it back through the same rules, and testServerConnection() tries an address
// without adopting it. The header tests then check what ApiTransport puts on the wire, as a
// ScriptedServer records it. Session and preferences are shared by the whole process, so tests
// that change them create a ClientSandbox first, and values meant for init() are stored before it
// is called.
class ApiClientAddressTest : public QObject
{
    Q_OBJECT
private slots:
    void normalizeServerUrl_data()
    {
        QTest::addColumn<QString>("typed");
        // The host ending for which a port is dropped; an empty suffix turns that rule off.
        QTest::addColumn<QString>("tunnelSuffix");
        QTest::addColumn<QString>("expected");
        const QString tunnel = ".tunnel.example";
        // Blanks and the tab are trimmed before parsing, a missing scheme becomes http, and the
        // path is set to /api.
        QTest::newRow("blanks, no scheme") << "  10.0.0.5:4000 \t"
                                           << ""
                                           << "http://10.0.0.5:4000/api";
        QTest::newRow("trailing slash after api") << "http://10.0.0.5:4000/api/"
                                                  << ""
                                                  << "http://10.0.0.5:4000/api";
        QTest::newRow("other path dropped") << "http://10.0.0.5:4000/anything"
                                            << ""
                                            << "http://10.0.0.5:4000/api";
        // Scheme and host become lower case, 443 goes because it is the default port of https, and
        // "/x/?q=1" gives way to /api.
        QTest::newRow("https default port, case, query") << "HTTPS://Host:443/x/?q=1"
                                                         << ""
                                                         << "https://host/api";
        QTest::newRow("http default port") << "http://host:80"
                                           << ""
                                           << "http://host/api";
        QTest::newRow("other port kept") << "http://host:8080"
                                         << ""
                                         << "http://host:8080/api";
        // Port 80 is the default of http only. Dropping it here would send the requests to 443
        // instead.
        QTest::newRow("https port 80 kept") << "https://host:80"
                                            << ""
                                            << "https://host:80/api";
        QTest::newRow("user info and fragment dropped") << "http://u:p@host:81/a#frag"
                                                        << ""
                                                        << "http://host:81/api";
        // The suffix is matched without regard to case: "abc.Tunnel.example" ends in
        // ".tunnel.example", so 8443 is dropped. The next row has the same host and port with the
        // rule off, and the port stays.
        QTest::newRow("tunnel host loses port")
            << "https://abc.Tunnel.example:8443/api" << tunnel << "https://abc.tunnel.example/api";
        QTest::newRow("tunnel rule off keeps port") << "https://abc.tunnel.example:8443"
                                                    << ""
                                                    << "https://abc.tunnel.example:8443/api";
        QTest::newRow("other host keeps port with tunnel on")
            << "http://10.0.0.5:4000" << tunnel << "http://10.0.0.5:4000/api";
        // Empty input gives an empty result, the same as a refused address. Falling back to the
        // built-in address is left to init().
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("blank") << "   "
                               << ""
                               << "";
        QTest::newRow("ipv6") << "http://[::1]:4000/x"
                              << ""
                              << "http://[::1]:4000/api";
        // Only the address part is lowered: FE80 becomes fe80, while the zone name Eth0 keeps its
        // case. The %25 must stay encoded, because a bare % in that place is refused further down,
        // and the result has to pass a second time.
        QTest::newRow("ipv6 zone id keeps its encoding") << "http://[FE80::1%25Eth0]:4000/x"
                                                         << ""
                                                         << "http://[fe80::1%25Eth0]:4000/api";
        QTest::newRow("ipv6 zone id, no port") << "http://[fe80::1%25eth0]"
                                               << ""
                                               << "http://[fe80::1%25eth0]/api";
        // A colon with no digits after it counts as no port at all.
        QTest::newRow("empty port") << "host:"
                                    << ""
                                    << "http://host/api";
        // The host comes out in its ASCII (Punycode) form, the one used for name lookup.
        QTest::newRow("international host") << "http://B\u00fccher.example"
                                            << ""
                                            << "http://xn--bcher-kva.example/api";
        // Refused: no form of these reaches a server.
        QTest::newRow("port out of range") << "http://host:99999/x/API//"
                                           << ""
                                           << "";
        // Unlike "host:" above, this reads as a scheme with nothing after it, so there is no host
        // to keep.
        QTest::newRow("scheme without host") << "host://"
                                             << ""
                                             << "";
        QTest::newRow("no scheme before the host") << "//s://m/"
                                                   << ""
                                                   << "";
        // A scheme that is neither http nor https is refused, not replaced by http.
        QTest::newRow("other scheme") << "ftp://host"
                                      << ""
                                      << "";
        QTest::newRow("blank in the host") << "http://a b"
                                           << ""
                                           << "";
        QTest::newRow("zone id not encoded") << "http://[fe80::1%eth0]"
                                             << ""
                                             << "";
        QTest::newRow("no host") << "http:///api"
                                 << ""
                                 << "";
        QTest::newRow("already normal") << "http://127.0.0.1:4000/api"
                                        << ""
                                        << "http://127.0.0.1:4000/api";
    }
    void normalizeServerUrl()
    {
        QFETCH(QString, typed);
        QFETCH(QString, tunnelSuffix);
        QFETCH(QString, expected);
        // The result is fed back in below because init() normalises the stored address again at
        // each start; a form that changed on the second pass would drift from one start to the
        // next. Refused rows hold too, since empty gives empty.
        const QString once = ApiSession::normalizeServerUrl(typed, tunnelSuffix);
        QCOMPARE(once, expected);
        // Idempotent, and what it gives is an address a request can be sent to.
        QCOMPARE(ApiSession::normalizeServerUrl(once, tunnelSuffix), once);
        if (!once.isEmpty()) {
            // Strict mode makes QUrl reject a malformed address. The default tolerant mode would
            // repair some mistakes and hide them from this check.
            const QUrl url(once, QUrl::StrictMode);
            QVERIFY2(url.isValid() && !url.host().isEmpty(), qPrintable(once));
            QCOMPARE(url.path(), QStringLiteral("/api"));
        }
    }

    void refusedAddressesAreNeitherStoredNorProbed()
    {
        ClientSandbox sandbox;
        await(ApiSession::init());
        // setServerUrl() reports a refused address by throwing, and the two checks after it show
        // that it threw before touching the base address or the preferences.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(ApiSession::setServerUrl("host://")));
        QCOMPARE(ApiSession::baseUrl(), ApiSession::defaultBaseUrl());
        QCOMPARE(Preferences::instance().getString("server_url"), std::nullopt);
        // The probe, in contrast, never throws for a bad address here: it answers with success
        // false and a sentence to show.
        const QJsonObject result = await(ApiSession::testServerConnection("//s://m/"));
        QCOMPARE(result.value("success").toBool(), false);
        QCOMPARE(result.value("message").toString(), QStringLiteral("عنوان السيرفر غير صالح"));
        // A stored address that no longer passes falls back to the built-in one.
        Preferences::instance().setString("server_url", "host:/api");
        await(ApiSession::init());
        QCOMPARE(ApiSession::baseUrl(), QStringLiteral("http://host/api"));
        Preferences::instance().setString("server_url", "host://");
        await(ApiSession::init());
        QCOMPARE(ApiSession::baseUrl(), ApiSession::defaultBaseUrl());
    }

    void defaultAddressBeforeInit()
    {
        // The other tests compare with defaultBaseUrl() itself, so this is the check that pins its
        // value.
        QCOMPARE(ApiSession::defaultBaseUrl(), QStringLiteral("http://127.0.0.1:4000/api"));
    }

    void initReadsTokenAddressAndSavedList()
    {
        ClientSandbox sandbox;
        // Stored in a form setServerUrl() would not write, with blanks, a capital, no scheme and
        // an old path, to show that init() normalises what it reads.
        Preferences::instance().setString("server_url", " Example.com:5000/old ");
        await(sandbox.secrets()->write("auth_token", "a.b.c"));
        await(ApiSession::init());
        QCOMPARE(ApiSession::baseUrl(), QStringLiteral("http://example.com:5000/api"));
        QCOMPARE(ApiSession::token(), std::optional<QString>("a.b.c"));
        // The token is kept as it is even though no database can be read from it.
        QCOMPARE(ApiSession::currentDatabase(), std::nullopt);
        // An empty saved list gets the base address, in memory and in the store.
        QCOMPARE(ApiSession::savedServers(), QStringList{"http://example.com:5000/api"});
        QCOMPARE(Preferences::instance().getStringList("saved_servers"), QStringList{"http://example.com:5000/api"});
        // An address merely present in the preferences does not count as configured; after a call
        // to setServerUrl() the answer is true, as savingAddressesKeepsOrderOfFirstUse() checks.
        QCOMPARE(await(ApiSession::isServerUrlConfigured()), false);
    }

    void initWithoutStoredAddressUsesDefault()
    {
        ClientSandbox sandbox;
        // Blanks normalise to an empty string, which init() treats like a missing address.
        Preferences::instance().setString("server_url", "   ");
        await(ApiSession::init());
        QCOMPARE(ApiSession::baseUrl(), ApiSession::defaultBaseUrl());
        QCOMPARE(ApiSession::token(), std::nullopt);
    }

    void savingAddressesKeepsOrderOfFirstUse()
    {
        ClientSandbox sandbox;
        // The saved list starts empty, so init() puts the built-in address in it. That is why it
        // comes first in the expected list.
        await(ApiSession::init());
        await(ApiSession::setServerUrl("10.0.0.1:4000"));
        QCOMPARE(ApiSession::baseUrl(), QStringLiteral("http://10.0.0.1:4000/api"));
        QCOMPARE(await(ApiSession::isServerUrlConfigured()), true);
        QCOMPARE(Preferences::instance().getString("server_url"), QStringLiteral("http://10.0.0.1:4000/api"));
        // The same server typed another way. It normalises to the entry already saved, so four
        // calls add three addresses and the list ends with four, the built-in one included.
        await(ApiSession::setServerUrl("http://10.0.0.1:4000/api/"));
        await(ApiSession::setServerUrl("https://b.example"));
        await(ApiSession::setServerUrl("c.example:81"));
        const QStringList expected{ApiSession::defaultBaseUrl(), "http://10.0.0.1:4000/api", "https://b.example/api",
                                   "http://c.example:81/api"};
        QCOMPARE(Preferences::instance().getStringList("saved_servers"), expected);
        // Saving does not refresh the list in memory; loading does.
        QCOMPARE(ApiSession::savedServers(), QStringList{ApiSession::defaultBaseUrl()});
        await(ApiSession::loadSavedServers());
        QCOMPARE(ApiSession::savedServers(), expected);
    }

    void headersFollowTheToken()
    {
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // Without a token there is no Authorization entry at all, not one with an empty value.
        QMap<QString, QString> expected{{"Content-Type", "application/json"}};
        QCOMPARE(ApiTransport::headers(), expected);

        sandbox.connect(server.apiBase(), "h.p.s");
        expected.insert("Authorization", "Bearer h.p.s");
        QCOMPARE(ApiTransport::headers(), expected);

        // Every header set on the wire while a token is held.
        server.setFallback(ScriptedResponse{200, "{}", "application/json", 0, false});
        await(ApiTransport::send(ApiRequest::del("/x")));
        QCOMPARE(server.lastRequest().header("Authorization"), QStringLiteral("Bearer h.p.s"));
        QCOMPARE(server.lastRequest().header("Content-Type"), QStringLiteral("application/json"));
        // A raw body changes only the content type; the token still goes with it. The path is
        // joined to the base address, so "/up" arrives as /api/up.
        await(ApiTransport::send(ApiRequest::post("/up").rawBody("bytes")));
        QCOMPARE(server.lastRequest().header("Authorization"), QStringLiteral("Bearer h.p.s"));
        QCOMPARE(server.lastRequest().header("Content-Type"), QStringLiteral("application/octet-stream"));
        QCOMPARE(server.lastRequest().path, QStringLiteral("/api/up"));
        const JsonWrite::Object body{{"a", 1}};
        // The session still holds its token here, so its absence comes from the header set chosen
        // for the request. HeaderSet::None below leaves out the content type as well.
        await(ApiTransport::send(ApiRequest::post("/auth/login").headers(HeaderSet::ContentTypeOnly).body(body)));
        QVERIFY(!server.lastRequest().hasHeader("Authorization"));
        await(ApiTransport::send(ApiRequest::get("/ping").headers(HeaderSet::None)));
        QVERIFY(!server.lastRequest().hasHeader("Authorization"));
        QVERIFY(!server.lastRequest().hasHeader("Content-Type"));
    }

    void requestTakesAddressWhenBuilt()
    {
        ClientSandbox sandbox;
        ScriptedServer first, second;
        // The 300 ms delay keeps this request open while the address is changed under it.
        first.script("GET", "/api/slow", ScriptedResponse{200, "{}", "application/json", 300, false});
        sandbox.connect(first.apiBase());
        // Held, not awaited, so that setServerUrl() runs between building the request and its
        // answer. If the address were looked up later, the request would reach the second server,
        // whose count must stay 0.
        auto pending = ApiTransport::send(ApiRequest::get("/slow"));
        await(ApiSession::setServerUrl(second.apiBase()));
        QCOMPARE(await(std::move(pending)).status, 200);
        QCOMPARE(first.requests().size(), 1);
        QCOMPARE(second.requests().size(), 0);
    }

    void probe_data()
    {
        QTest::addColumn<int>("pingStatus");
        QTest::addColumn<int>("demoStatus");
        // The first two columns are the answers of /api/ping and /api/demo/ping; the last is how
        // many of the two the probe should ask.
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("404 then 200") << 404 << 200 << true << "تم الاتصال بنجاح" << 2;
        // The second status is a failure on purpose: a probe that went on after a success would
        // show it in the message or in the count.
        QTest::newRow("200 at once") << 200 << 500 << true << "تم الاتصال بنجاح" << 1;
        // A 401 proves that a server is there and wants a login, so it counts as success and ends
        // the probe, with its own message.
        QTest::newRow("401 on the first") << 401 << 200 << true << "تم الاتصال بنجاح (يتطلب تسجيل الدخول)" << 1;
        // Only when both paths fail is the probe a failure, and the message then names the HTTP
        // status.
        QTest::newRow("500 twice") << 500 << 500 << false << "السيرفر يرد بحالة: 500" << 2;
        QTest::newRow("503 then 401") << 503 << 401 << true << "تم الاتصال بنجاح (يتطلب تسجيل الدخول)" << 2;
    }
    void probe()
    {
        QFETCH(int, pingStatus);
        QFETCH(int, demoStatus);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(int, requests);
        ClientSandbox sandbox;
        ScriptedServer server;
        // The session points at another address and holds a token, so a probe that used either by
        // mistake would be seen below.
        sandbox.connect("http://10.255.255.1:9/api", "held.token.x");
        // This body is not JSON, yet the rows where ping answers 200 succeed: the status alone
        // decides.
        server.script("GET", "/api/ping", pingStatus, "not read", "text/plain");
        server.script("GET", "/api/demo/ping", demoStatus, "{}");
        // The typed address has blanks and a path of its own; the requests must still arrive under
        // /api.
        const QJsonObject result = await(ApiSession::testServerConnection(" " + server.origin() + "/whatever "));
        QCOMPARE(result.value("success").toBool(), success);
        QCOMPARE(result.value("message").toString(), message);
        QCOMPARE(server.requests().size(), requests);
        for (const RecordedRequest &r : server.requests()) {
            // The held token must not go to a server the user is only trying out.
            QVERIFY(!r.hasHeader("Authorization"));
            QVERIFY(!r.hasHeader("Content-Type"));
        }
        QCOMPARE(server.requests().first().path, QStringLiteral("/api/ping"));
        if (requests == 2) QCOMPARE(server.requests().at(1).path, QStringLiteral("/api/demo/ping"));
        // The probe changes nothing.
        QCOMPARE(ApiSession::baseUrl(), QStringLiteral("http://10.255.255.1:9/api"));
    }

    void probeOfEmptyAddressSendsNothing()
    {
        // Blank input gets a sentence asking for an address, not the one for an invalid address,
        // and returns without a server being started here.
        const QJsonObject result = await(ApiSession::testServerConnection("  "));
        QCOMPARE(result.value("success").toBool(), false);
        QCOMPARE(result.value("message").toString(), QStringLiteral("الرجاء إدخال عنوان السيرفر"));
    }

    void probeOfRefusedAddress()
    {
        int port = 0;
        {
            // Takes a free port and gives it up at the end of this block, which leaves a port
            // number where nothing should be listening.
            ScriptedServer gone;
            port = gone.port();
        }
        const QJsonObject result = await(ApiSession::testServerConnection(QStringLiteral("127.0.0.1:%1").arg(port)));
        QCOMPARE(result.value("success").toBool(), false);
        const QString message = result.value("message").toString();
        // The tail of the message is the network error's own text, so only the word "refused" is
        // looked for, in either case.
        QVERIFY2(message.startsWith("تعذر الاتصال: ") && message.contains("refused", Qt::CaseInsensitive),
                 qPrintable(message));
    }
};

// Its own class (and ctest entry) because it takes the full ten seconds.
class ApiClientProbeTimeoutTest : public QObject
{
    Q_OBJECT
private slots:
    void silentServerFailsAfterTwoLimits()
    {
        ScriptedServer server;
        // The last value makes the server take each request and never answer, so the status and
        // body given here are not seen by the client.
        server.setFallback(ScriptedResponse{200, "{}", "application/json", 0, true});
        QElapsedTimer clock;
        clock.start();
        // The 15000 ms is the patience of await() itself. It has to exceed both probe limits
        // together, about 10000 ms, or the wait would end before the probe gives its result.
        const QJsonObject result = await(ApiSession::testServerConnection(server.origin()), 15000);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(result.value("success").toBool(), false);
        // The sentence names the limit of one request, 5 seconds, not the ten waited in all.
        QCOMPARE(result.value("message").toString(), QStringLiteral("تعذر الاتصال: لم يرد السيرفر خلال 5 ثانية"));
        // Two limits make 10000 ms; the lower bound leaves 500 ms for timer slack and the upper
        // 3000 ms for a slow machine. One request alone would end near 5000 and a third near
        // 15000, both outside.
        QVERIFY2(elapsed >= 9500 && elapsed < 13000, qPrintable(QString::number(elapsed)));
        QCOMPARE(server.requests().size(), 2);
    }
};

// Each class is registered by itself. The .moc include below must stay, because classes with
// Q_OBJECT declared in a .cpp file get their meta-object code from it and would not link without
// it.
PUBLISHING_TEST(ApiClientAddressTest)
PUBLISHING_TEST(ApiClientProbeTimeoutTest)
#include "api_client_address_test.moc"
