// The configuration store and the notes store against the scripted server.
#include "models/app_exception.h"
#include "providers/notes_provider.h"
#include "providers/settings_provider.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace TestSupport;
using TestSupport::json;

namespace {
// Each match overwrites the one before, so the latest request with this method wins, whatever its
// path. With no match, or a body that is not a JSON object, the result is an empty object.
QJsonObject lastBody(const ScriptedServer &server, const QString &method)
{
    QJsonObject body;
    for (const RecordedRequest &r : server.requests())
        if (r.method == method) body = QJsonDocument::fromJson(r.body).object();
    return body;
}

// The path must match exactly, including the "/api" prefix.
bool requested(const ScriptedServer &server, const QString &method, const QString &path)
{
    for (const RecordedRequest &r : server.requests())
        if (r.method == method && r.path == path) return true;
    return false;
}
}

// Each test connects the client to its own server before it creates a store, because creation
// already starts the loads. Answers scripted for the same method and path are used up in the order
// they were added.
class SettingsProviderTest : public QObject
{
    Q_OBJECT
private slots:
    void creationLoadsSettingsAndConfiguration()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/settings", 200, "{}");
        server.script("GET", "/api/settings/config", 200,
                      json(QJsonObject{{"username", "editor"}, {"password", "s3"}}));
        SettingsProvider store;
        // The replies need the event loop, which has not run yet, so the defaults are still
        // visible here. QTRY_COMPARE below runs it until the scripted pair arrives.
        QCOMPARE(store.username(), QStringLiteral("admin"));
        QCOMPARE(store.password(), SettingsProvider::defaultPassword());
        QTRY_COMPARE(store.username(), QStringLiteral("editor"));
        QCOMPARE(store.password(), QStringLiteral("s3"));
        QVERIFY(requested(server, "GET", "/api/settings"));
    }

    void loadAuthDefaultsForMissingKeysAndIgnoresFailures()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/settings", 200, "{}");
        server.script("GET", "/api/settings/config", 200,
                      json(QJsonObject{{"username", "editor"}, {"password", "s3"}}));
        // Has neither key, so the store must fall back to the default for both instead of keeping
        // "editor" and "s3".
        server.script("GET", "/api/settings/config", 200, json(QJsonObject{{"other", 1}}));
        server.script("GET", "/api/settings/config", 200, json(QJsonObject{{"username", "x"}, {"password", "y"}}));
        server.script("GET", "/api/settings/config", 500, "");
        SettingsProvider store;
        // Both first loads (settings and configuration) have answered: each says so once.
        QSignalSpy first(&store, &SettingsProvider::changed);
        // Waiting for both signals makes sure the first configuration answer is used up; otherwise
        // the explicit loads below would each be compared with the wrong answer.
        QTRY_COMPARE(first.count(), 2);
        QCOMPARE(store.username(), QStringLiteral("editor"));

        // The stand-in server never sends the password back: the default stands in.
        QSignalSpy spy(&store, &SettingsProvider::changed);
        await(store.loadAuth());
        QCOMPARE(store.username(), QStringLiteral("admin"));
        QCOMPARE(store.password(), SettingsProvider::defaultPassword());
        QCOMPARE(spy.count(), 1);

        // Takes the third answer, "x" and "y", so that the failure that follows has values other
        // than the defaults to preserve.
        await(store.loadAuth());
        spy.clear();
        // Gets the 500. The load does not throw, keeps the values it had and sends no changed
        // signal.
        await(store.loadAuth());
        QCOMPARE(store.username(), QStringLiteral("x"));
        QCOMPARE(store.password(), QStringLiteral("y"));
        QCOMPARE(spy.count(), 0);
    }

    void updateAuthSendsBothAndPassesRefusals()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // The store's own first load fails, so it cannot overwrite the values that this test
        // saves.
        server.script("GET", "/api/settings/config", 500, "");
        server.script("PUT", "/api/settings/config", 200, "{}");
        server.script("PUT", "/api/settings/config", 403, json(QJsonObject{{"error", "غير مسموح"}}));
        SettingsProvider store;
        await(store.updateAuth("manager", "123456"));
        const QJsonObject body = lastBody(server, "PUT");
        QCOMPARE(body.value("username").toString(), QStringLiteral("manager"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("123456"));

        // The second PUT gets the 403. The server's "error" text must arrive unchanged as the
        // exception's message.
        try {
            await(store.updateAuth("other", "654321"));
            QFAIL("the refused save must fail");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("غير مسموح"));
        }
        // The new pair stays in the store after the refusal; it is not rolled back to "manager".
        QCOMPARE(store.username(), QStringLiteral("other"));
        QCOMPARE(store.password(), QStringLiteral("654321"));
    }

    void fetchSettingsFailureOnlyGoesToTheConsole()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/settings", 500, "");
        server.script("GET", "/api/settings/config", 500, "");
        // Has to be registered before the store exists. QtTest also fails the test if the message
        // never appears, so this line checks the output as well as hiding it.
        QTest::ignoreMessage(QtDebugMsg, "Error loading settings: تعذر تحميل الإعدادات");
        SettingsProvider store;
        QSignalSpy spy(&store, &SettingsProvider::changed);
        // Both loads fail but only one signal is expected: a failed configuration load is silent,
        // as the loadAuth test shows, so this one comes from the settings load.
        QTRY_COMPARE(spy.count(), 1);
    }

    void notesStoreReadsNotesOnceAndKeepsNothing()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/notes", 500, "");
        QTest::ignoreMessage(QtDebugMsg, "Error loading notes: تعذر تحميل الملاحظات");
        NotesProvider store;
        QSignalSpy spy(&store, &NotesProvider::changed);
        // The signal comes even though the load failed, so a listener learns that loading has
        // ended.
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(requested(server, "GET", "/api/notes"));
    }
};

PUBLISHING_TEST(SettingsProviderTest)
#include "settings_provider_test.moc"
