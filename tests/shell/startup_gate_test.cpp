// The start gate and the server-address dialog against a scripted server: first run,
// reachable and unreachable saved address, retry, change of server, and the dialog's
// test and save rules (a blank address is never saved).
#include "services/api_session.h"
#include "shell_fixture.h"

#include "screens/shell/login_page.h"
#include "screens/shell/startup_gate.h"
#include "support/reading_order.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/server_config_dialog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ShellTest;
using TestSupport::ScriptedServer;

namespace {
// Runs the start-up check and the server-address dialog against scripted answers for /api/ping and
// /api/demo/ping, and reads the outcome from the gate, the dialog, the preferences and the
// server's request list. The gate tests call Environment::start(), which loads the saved address
// and shows the gate, so an address must be saved before it. The dialog tests call startWith()
// with an empty widget, which leaves the gate out, so the requests they see come from the dialog.
// Checks are asynchronous: the tests poll checkDone() or the save button before they read a
// result.
StartupGate *gateOf(MyApp &app)
{
    // The gate stays the current screen after a successful check, with the LoginPage as its
    // descendant, so a pointer taken at the start remains usable.
    return currentScreen<StartupGate>(app);
}

// Clears first because the dialog opens with an address already in the field, and typed text must
// replace it.
void setField(QLineEdit *field, const QString &text)
{
    field->clear();
    TestSupport::typeText(field, text);
}

QString errorMessageOf(StartupGate *gate)
{
    // Works only while the error screen holds a label with this object name: findChild() returns
    // null otherwise, and text() is called on the result. Renaming the label shows up here at run
    // time, not when compiling.
    return gate->errorScreen()->findChild<QLabel *>(QStringLiteral("ServerErrorMessage"))->text();
}

// The caption and the address as they read together.
QString currentServerOf(StartupGate *gate)
{
    const auto *caption = gate->errorScreen()->findChild<QLabel *>(QStringLiteral("CurrentServerCaption"));
    const auto *address = gate->errorScreen()->findChild<QLabel *>(QStringLiteral("CurrentServerLabel"));
    // The caption ends with its colon, so the one space added here gives the "caption: address"
    // form the tests compare with.
    return caption->text() + QLatin1Char(' ') + address->text();
}
}

class StartupGateTest : public QObject
{
    Q_OBJECT

private slots:
    // No address is saved, so the gate asks for one instead of probing. The way on is typing an
    // address, testing it, saving it, and then the login screen.
    void firstRunAsksForAnAddressThenShowsLogin()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", 200, "{}");
        MyApp &app = env.start();
        StartupGate *gate = gateOf(app);
        QVERIFY(gate);
        QVERIFY(!gate->checkDone());
        QVERIFY(app.existingStores().isEmpty());

        auto *dialog = waitForDialog<ServerConfigDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->addressField()->text(), ApiSession::defaultBaseUrl());
        QVERIFY(dialog->addressField()->text().endsWith("/api"));
        QVERIFY(!dialog->saveButton()->isEnabled());
        // Escape rejects a plain QDialog; this one has to stay open because the client has no
        // confirmed address yet.
        QTest::keyClick(dialog, Qt::Key_Escape); // cannot be dismissed
        QVERIFY(dialog->isVisible());
        // "/api" reads as written, its slash first, in the Arabic instruction.
        const auto *instruction = dialog->findChild<QLabel *>(QStringLiteral("ApiSuffixNote"));
        QVERIFY(instruction && instruction->isVisible());
        // U+200E is the invisible left-to-right mark. A slash has no strong direction of its own,
        // so in right-to-left text it would be drawn on the other side of "api" without the mark.
        QVERIFY(instruction->text().contains(QStringLiteral("\u200E/api")));
        // The helper returns an empty string when the order is right; otherwise QCOMPARE prints
        // what it returned.
        QCOMPARE(TestSupport::readsLeftToRight(instruction->text(), QStringLiteral("/api"), instruction->font()),
                 QString());

        // The origin is typed without "/api", yet baseUrl() must equal apiBase() after saving: the
        // client completes the address.
        setField(dialog->addressField(), server.origin());
        dialog->testButton()->click();
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("تم الاتصال بنجاح"));
        QCOMPARE(dialog->messageBox()->property("role").toString(), QStringLiteral("successBox"));
        dialog->saveButton()->click();
        QTRY_VERIFY(gate->checkDone());
        QVERIFY(!gate->serverError());
        QTRY_VERIFY(gate->findChild<LoginPage *>());
        QCOMPARE(ApiSession::baseUrl(), server.apiBase());
        QCOMPARE(Preferences::instance().getBool("server_url_configured"), std::optional<bool>(true));
        QCOMPARE(countRequests(server, "GET", "/api/ping"), 1); // no probe after saving
        // The login screen's appearance creates the user store, and only it.
        QCOMPARE(app.existingStores(), QStringList{QStringLiteral("UserProvider")});
    }

    // Qt Test runs the slot of the same name without "_data" once per row. A 401 counts as
    // reachable because the server did answer, and in the last row the 404 on /api/ping makes the
    // gate try /api/demo/ping, whose 200 is enough.
    void reachableSavedAddressShowsLogin_data()
    {
        QTest::addColumn<int>("pingStatus");
        QTest::addColumn<int>("demoStatus");
        QTest::newRow("ping 200") << 200 << 404;
        QTest::newRow("ping 401") << 401 << 404;
        QTest::newRow("demo ping 200") << 404 << 200;
    }
    void reachableSavedAddressShowsLogin()
    {
        QFETCH(int, pingStatus);
        QFETCH(int, demoStatus);
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", pingStatus);
        server.script("GET", "/api/demo/ping", demoStatus);
        env.saveServer(server.apiBase());
        MyApp &app = env.start();
        StartupGate *gate = gateOf(app);
        QTRY_VERIFY(gate->checkDone());
        QVERIFY(!gate->serverError());
        QVERIFY(gate->findChild<LoginPage *>());
        QVERIFY(!openDialog<ServerConfigDialog>());
    }

    // Both paths answer 500, so the server is up but the check fails, and the error screen quotes
    // the status. The retry then succeeds on the same gate, without a new root view.
    void unreachableAddressShowsErrorThenRetrySucceeds()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", 500);
        server.script("GET", "/api/demo/ping", 500);
        env.saveServer(server.apiBase());
        MyApp &app = env.start();
        StartupGate *gate = gateOf(app);
        QTRY_VERIFY(gate->checkDone());
        QVERIFY(gate->serverError());
        QCOMPARE(errorMessageOf(gate), QStringLiteral("السيرفر يرد بحالة: 500"));
        QCOMPARE(currentServerOf(gate), QStringLiteral("السيرفر الحالي: ") + server.apiBase());
        QCOMPARE(gate->retryButton()->text(), QStringLiteral("إعادة المحاولة"));
        QCOMPARE(gate->changeServerButton()->text(), QStringLiteral("تغيير إعدادات السيرفر"));

        // The server came back.
        server.clear();
        server.script("GET", "/api/ping", 200);
        gate->retryButton()->click();
        // A plain check, not a polling one: the state must change inside click() itself, before
        // the event loop can deliver an answer.
        QVERIFY(!gate->checkDone()); // the waiting screen at once
        QTRY_VERIFY(gate->checkDone());
        QVERIFY(!gate->serverError());
        QVERIFY(gate->findChild<LoginPage *>());
    }

    // A retry that fails at once could look as if the button did nothing, so the gate keeps its
    // waiting screen up for at least userAttemptWait.
    void retryShowsTheSpinnerEvenForAnInstantFailure()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", 500);
        server.script("GET", "/api/demo/ping", 500);
        env.saveServer(server.apiBase());
        MyApp &app = env.start();
        StartupGate *gate = gateOf(app);
        QTRY_VERIFY(gate->checkDone() && gate->serverError());
        server.clear();
        server.script("GET", "/api/ping", 500);
        server.script("GET", "/api/demo/ping", 500);
        QElapsedTimer clock;
        clock.start();
        gate->retryButton()->click();
        QVERIFY(!gate->checkDone());
        // Only the retry is counted, since server.clear() came after the start-up check.
        // /api/demo/ping is the second path tried, so its request marks the end of the probe.
        QTRY_VERIFY(countRequests(server, "GET", "/api/demo/ping") == 1); // the answer is in
        QVERIFY(!gate->checkDone()); // and the spinner still shows
        QTRY_VERIFY(gate->checkDone());
        QVERIFY(gate->serverError());
        // The clock was started before the click, so the time measured covers the whole wait.
        QVERIFY(clock.elapsed() >= StartupGate::userAttemptWait.count());
    }

    void noServerListeningGivesTheTransportText()
    {
        Environment env;
        const QString dead = unreachableApiBase();
        env.saveServer(dead);
        MyApp &app = env.start();
        StartupGate *gate = gateOf(app);
        QTRY_VERIFY_WITH_TIMEOUT(gate->checkDone(), 15000);
        QVERIFY(gate->serverError());
        // Only the fixed prefix is compared, because the rest is the transport's own wording. No
        // status can be quoted, as nothing answered.
        QVERIFY2(errorMessageOf(gate).startsWith(QStringLiteral("تعذر الاتصال: ")), qPrintable(errorMessageOf(gate)));
        QCOMPARE(currentServerOf(gate), QStringLiteral("السيرفر الحالي: ") + dead);
    }

    // Unlike on the first run, an address saved from the error screen is probed again by the gate,
    // so a passed dialog test does not guarantee the login screen.
    void changeServerToAnotherFailingAddress()
    {
        ScriptedServer first;
        Environment env;
        first.script("GET", "/api/ping", 500);
        first.script("GET", "/api/demo/ping", 500);
        ScriptedServer second;
        // The dialog's test passes, the gate's probe afterwards does not.
        second.script("GET", "/api/ping", 200);
        // Answers for one path are given out in the order scripted: the 200 goes to the dialog's
        // test and this 503 to the gate's probe.
        second.script("GET", "/api/ping", 503);
        second.script("GET", "/api/demo/ping", 502);
        env.saveServer(first.apiBase());
        MyApp &app = env.start();
        StartupGate *gate = gateOf(app);
        QTRY_VERIFY(gate->checkDone() && gate->serverError());

        gate->changeServerButton()->click();
        auto *dialog = waitForDialog<ServerConfigDialog>();
        QVERIFY(dialog);
        QVERIFY(!gate->checkDone());
        QCOMPARE(dialog->addressField()->text(), first.apiBase());
        setField(dialog->addressField(), second.origin());
        dialog->testButton()->click();
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        dialog->saveButton()->click();
        QTRY_VERIFY(gate->checkDone());
        QVERIFY(gate->serverError());
        // The message carries the status of the last path tried: /api/ping gave 503, then
        // /api/demo/ping gave 502, and 502 is shown.
        QCOMPARE(errorMessageOf(gate), QStringLiteral("السيرفر يرد بحالة: 502"));
        QCOMPARE(currentServerOf(gate), QStringLiteral("السيرفر الحالي: ") + second.apiBase());
    }
};

// Tests the dialog by itself. showServerConfigDialog() returns a task that is awaited after the
// dialog closes, so that nothing is left running when the Environment goes.
class ServerDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void blankFieldNeitherTestsNorSaves()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", 200);
        MyApp &app = env.startWith([] { return new QWidget; });
        auto task = showServerConfigDialog(app.navigator()->current());
        auto *dialog = waitForDialog<ServerConfigDialog>();
        setField(dialog->addressField(), QStringLiteral("   "));
        dialog->testButton()->click();
        // A request would only reach the server once the event loop runs, so checking straight
        // after the click would prove nothing.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!dialog->messageBox()->isVisible());
        QVERIFY(!dialog->saveButton()->isEnabled());

        // After a successful test the field is emptied: saving it does nothing.
        setField(dialog->addressField(), server.origin());
        dialog->testButton()->click();
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        setField(dialog->addressField(), QStringLiteral("  "));
        // The button is still enabled from the passed test, as editing the field does not disable
        // it. The click therefore reaches the saving code, which itself has to refuse a blank
        // address.
        dialog->saveButton()->click();
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QVERIFY(!Preferences::instance().contains("server_url"));
        QVERIFY(!Preferences::instance().contains("server_url_configured"));

        // An edited, non-blank address is saved without a new test.
        setField(dialog->addressField(), QStringLiteral(" 10.0.0.5:4000 "));
        dialog->saveButton()->click();
        TestSupport::await(std::move(task), 5000);
        QCOMPARE(Preferences::instance().getString("server_url"), std::optional<QString>("http://10.0.0.5:4000/api"));
        QCOMPARE(ApiSession::baseUrl(), QStringLiteral("http://10.0.0.5:4000/api"));
    }

    // Two tests run in one dialog: the first gets 401 and enables saving, the second gets 500 on
    // both paths and disables it again.
    void testOutcomesEnableAndDisableSaving()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", 401);
        server.script("GET", "/api/ping", 500);
        server.script("GET", "/api/demo/ping", 500);
        MyApp &app = env.startWith([] { return new QWidget; });
        auto task = showServerConfigDialog(app.navigator()->current());
        auto *dialog = waitForDialog<ServerConfigDialog>();
        QCOMPARE(dialog->testButton()->text(), QStringLiteral("اختبار الاتصال"));
        // Here the address already ends in "/api" and must not get the suffix twice.
        setField(dialog->addressField(), server.apiBase());
        dialog->testButton()->click();
        QCOMPARE(dialog->testButton()->text(), QStringLiteral("جاري الاختبار..."));
        QVERIFY(!dialog->testButton()->isEnabled());
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("تم الاتصال بنجاح (يتطلب تسجيل الدخول)"));
        QCOMPARE(server.requests().first().path, QStringLiteral("/api/ping")); // no second "/api"

        dialog->testButton()->click();
        QVERIFY(dialog->saveButton()->isEnabled()); // stays enabled while the new test runs
        // Waits for isTesting() because the save button keeps its earlier state until the result
        // is in.
        QTRY_VERIFY(!dialog->isTesting());
        QVERIFY(!dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("السيرفر يرد بحالة: 500"));
        QCOMPARE(dialog->messageBox()->property("role").toString(), QStringLiteral("errorBox"));
        // Nothing is saved in this test, so the dialog is closed by hand; the task would otherwise
        // not end within its five seconds.
        dialog->done(QDialog::Accepted);
        TestSupport::await(std::move(task), 5000);
    }

    void savingAKnownAddressKeepsOneEntry()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", 200);
        MyApp &app = env.startWith([] { return new QWidget; });
        // The second round enters the same origin again, which is completed to the same address
        // and must not add a second entry.
        for (int round = 0; round < 2; ++round) {
            auto task = showServerConfigDialog(app.navigator()->current());
            auto *dialog = waitForDialog<ServerConfigDialog>();
            setField(dialog->addressField(), server.origin());
            dialog->testButton()->click();
            QTRY_VERIFY(dialog->saveButton()->isEnabled());
            dialog->saveButton()->click();
            TestSupport::await(std::move(task), 5000);
            flushDeletes();
        }
        // A missing list becomes an empty one and gives a count of 0, so the check also fails if
        // the address was not remembered at all.
        const QStringList saved = Preferences::instance().getStringList("saved_servers").value_or(QStringList{});
        QCOMPARE(saved.count(server.apiBase()), 1);
    }
};

PUBLISHING_TEST(StartupGateTest)
PUBLISHING_TEST(ServerDialogTest)
#include "startup_gate_test.moc"
