// The accounting store over HTTP against the scripted server: what a load keeps when its
// second request fails, the wire form of a manual entry, refused writes, and reads that
// pass their failures on instead of answering zeros.
#include "models/app_exception.h"
#include "providers/accounting_provider.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace TestSupport;
using TestSupport::json;

namespace {

// Runs an AccountingProvider against a ScriptedServer and checks the requests it sends, the data
// it keeps and the failures it reports. The helpers build the JSON of the answers, which a test
// scripts by method and path before it awaits an operation of the store; several answers for one
// path are used in the order they were scripted. The sandbox is connected to the server's address
// before a store is created. To look at one operation alone, a test notes the number of requests
// so far and reads the recorded requests from that position on.
QJsonObject accountMap(const QString &id, const QString &name)
{
    return {{"id", id}, {"code", "1101"}, {"name", name}, {"type", "الأصول"}};
}

// An undefined `items` leaves the key out altogether, which is not the same as sending an empty
// array: entryMap("e1") has no "items", while a null value would still be written as one.
QJsonObject entryMap(const QString &id, const QJsonValue &items = QJsonValue::Undefined)
{
    QJsonObject map{{"id", id}, {"date", "2025-03-07 10:00"}, {"description", "قيد"}};
    if (!items.isUndefined()) map["items"] = items;
    return map;
}

// The account is fixed to acc_cash, so only the amounts and the ids differ between lines.
// `entryId` should repeat the id of the entry the line is put in.
QJsonObject lineMap(const QString &id, const QString &entryId, double debit, double credit)
{
    return {{"id", id}, {"entryId", entryId}, {"accountId", "acc_cash"}, {"debit", debit}, {"credit", credit}};
}

// A body that is not a JSON object gives an empty object, so the comparison in the test fails
// instead of reading something undefined.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class AccountingStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void newStoreIsEmptyAndAsksNothing()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // Taken after connecting, so that only requests made from the store's creation onwards
        // count.
        const qsizetype mark = server.requests().size();
        AccountingProvider store;
        // Lets the event loop run for a while: a request started by the constructor would go out
        // only then, and without the wait the count below could miss it.
        QTest::qWait(50);
        QVERIFY(store.accounts().isEmpty());
        QVERIFY(store.journalEntries().isEmpty());
        QVERIFY(!store.isLoading());
        QVERIFY(!store.error());
        QCOMPARE(server.requests().size(), mark);
    }

    void failedEntriesKeepTheNewAccountsBesideThePreviousEntries()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // Accounts answer with one and then two, entries with two, then a failure, then none. The
        // second load therefore gets new accounts but no entries, and the third gets an empty list
        // that is a valid answer.
        server.script("GET", "/api/accounts", 200, json(QJsonArray{accountMap("a1", "الخزينة")}));
        server.script("GET", "/api/accounts", 200,
                      json(QJsonArray{accountMap("a1", "الخزينة"), accountMap("a2", "البنك")}));
        server.script("GET", "/api/journal-entries", 200,
                      json(QJsonArray{entryMap("e1"), entryMap("e2", QJsonArray{lineMap("l1", "e2", 5, 0)})}));
        server.script("GET", "/api/journal-entries", 500, "down");
        server.script("GET", "/api/journal-entries", 200, "[]");

        AccountingProvider store;
        await(store.loadData());
        QVERIFY(!store.error());
        QCOMPARE(store.journalEntries().size(), 2);
        QVERIFY(store.journalEntries()[0].items.isEmpty()); // no "items": no lines
        QCOMPARE(store.journalEntries()[1].items.size(), 1);

        // Created after the first load, so it counts the signals of the failing load only.
        QSignalSpy changed(&store, &AccountingProvider::changed);
        // Has to be set before the load that prints it. Qt Test also fails the test when an
        // expected message never comes, so this checks the log line as well.
        QTest::ignoreMessage(QtDebugMsg, "Error loading accounting data: تعذر تحميل قيود اليومية");
        await(store.loadData());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!store.isLoading());
        // The two accounts come from the second load, as the first brought one; the two entries
        // are those of the first load. A failure of the second request undoes neither.
        QCOMPARE(store.accounts().size(), 2);
        QCOMPARE(store.journalEntries().size(), 2);
        QCOMPARE(store.error(), std::optional<QString>("تعذر تحميل قيود اليومية"));
        QVERIFY(store.hasLoadError());

        // The next load that gets through clears the failure.
        await(store.loadData());
        QVERIFY(!store.error());
        // The empty answer replaces the two kept entries: keeping old ones is for a failed
        // request, not for an empty result.
        QVERIFY(store.journalEntries().isEmpty());
    }

    void unreadableEntryFailsTheLoad()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/accounts", 200, "[]");
        // The line has an id but no account or amounts. One such line fails the whole load, and
        // its entry is not kept without it.
        server.script("GET", "/api/journal-entries", 200,
                      json(QJsonArray{entryMap("e1", QJsonArray{QJsonObject{{"id", "l1"}}})}));
        AccountingProvider store;
        // Only the start of the message is fixed here; what follows depends on how reading the
        // line failed.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error loading accounting data: "));
        await(store.loadData());
        QVERIFY(store.error());
        QVERIFY(store.journalEntries().isEmpty());
    }

    void manualEntryIsSentWithTheWireDefaults()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("POST", "/api/journal-entries", 201, "{}");
        server.script("PUT", "/api/journal-entries/e1", 200, "{}");
        server.script("GET", "/api/accounts", 200, "[]");
        server.script("GET", "/api/journal-entries", 200, "[]");
        AccountingProvider store;

        JournalEntry entry;
        entry.id = "e1";
        entry.date = "2025-03-07 14:05:09.250";
        entry.description = "   ";
        // The first line has no description and the second has one, to show that a missing text is
        // sent as "" and not left out or sent as null. Debit and credit balance at 150.
        entry.items = {JournalItem{"l1", "acc_rent", 150, 0, std::nullopt},
                       JournalItem{"l2", "acc_cash", 0, 150, QString("نقدا")}};
        qsizetype mark = server.requests().size();
        await(store.addJournalEntry(entry));
        QCOMPARE(TestSupport::requestsSince(server, mark),
                 (QStringList{"POST /api/journal-entries", "GET /api/accounts", "GET /api/journal-entries"}));
        // The request at `mark` is the write itself, since the two reloads come after it, as the
        // comparison above has just shown.
        const QJsonObject body = bodyOf(server.requests().at(mark));
        // Whole objects are compared, so an extra key fails the test as much as a missing one. The
        // blank description goes out untrimmed, and "isPosted" is the number 1, not a boolean.
        QCOMPARE(body.value("entry").toObject(), (QJsonObject{{"id", "e1"},
                                                              {"date", "2025-03-07 14:05:09.250"},
                                                              {"description", "   "},
                                                              {"reference", ""},
                                                              {"referenceType", "manual"},
                                                              {"isPosted", 1},
                                                              {"type", "manual"},
                                                              {"entryNumber", 0}}));
        QCOMPARE(body.value("items").toArray(), (QJsonArray{QJsonObject{{"id", "l1"},
                                                                        {"accountId", "acc_rent"},
                                                                        {"debit", 150},
                                                                        {"credit", 0},
                                                                        {"description", ""},
                                                                        {"statement", ""},
                                                                        {"identity", ""}},
                                                            QJsonObject{{"id", "l2"},
                                                                        {"accountId", "acc_cash"},
                                                                        {"debit", 0},
                                                                        {"credit", 150},
                                                                        {"description", "نقدا"},
                                                                        {"statement", ""},
                                                                        {"identity", ""}}}));

        // An automatic entry keeps its reference; "type" stays manual.
        entry.referenceId = "inv7";
        entry.referenceType = "publishing_invoice";
        // Moved past the first write and its reloads, so that `mark` points at the update's own
        // request.
        mark = server.requests().size();
        await(store.updateJournalEntry(entry));
        const QJsonObject sent = bodyOf(server.requests().at(mark)).value("entry").toObject();
        QCOMPARE(sent.value("reference").toString(), QStringLiteral("inv7"));
        QCOMPARE(sent.value("referenceType").toString(), QStringLiteral("publishing_invoice"));
        QCOMPARE(sent.value("type").toString(), QStringLiteral("manual"));
    }

    void refusedWriteReachesTheCallerAndReloadsNothing()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/accounts", 200, json(QJsonArray{accountMap("a1", "الخزينة")}));
        server.script("GET", "/api/journal-entries", 200, json(QJsonArray{entryMap("e1")}));
        server.script("DELETE", "/api/journal-entries/e1", 400, "{}");
        server.script("POST", "/api/journal-entries/finalize", 400, json(QJsonObject{{"error", "تم إقفال الفترة"}}));
        // The same refusal with an empty reason: the second closing attempt gets this answer and
        // must fall back on the store's own text.
        server.script("POST", "/api/journal-entries/finalize", 400, json(QJsonObject{{"error", ""}}));
        AccountingProvider store;
        await(store.loadData());
        // Taken after the load, so its two GET requests are left out and any reload after a
        // refused write would show up in the list below.
        const qsizetype mark = server.requests().size();
        QSignalSpy changed(&store, &AccountingProvider::changed);

        QVERIFY_THROWS_EXCEPTION(ApiException, await(store.deleteJournalEntry("e1")));
        try {
            await(store.finalizePeriod("2025-12-31"));
            QFAIL("closing passed");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("تم إقفال الفترة"));
        }
        try {
            await(store.finalizePeriod("2025-12-31"));
            QFAIL("closing passed");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("فشل ترحيل الفترة"));
        }
        QCOMPARE(TestSupport::requestsSince(server, mark),
                 (QStringList{"DELETE /api/journal-entries/e1", "POST /api/journal-entries/finalize",
                              "POST /api/journal-entries/finalize"}));
        // A refusal goes to the caller alone: no change is announced, the loaded entry e1 stays
        // although its deletion was asked for, and the store's own error remains unset.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.journalEntries().size(), 1);
        QVERIFY(!store.error());
    }

    void readsPassTheirFailuresOn()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/journal-entries/trial-balance", 500, "");
        // Three good answers for the three counts read first, then a failure for the fourth read.
        // The fourth can fail only if the store asks the server again instead of reusing an
        // earlier answer.
        server.script("GET", "/api/journal-entries/counts", 200, json(QJsonObject{{"total", 5}, {"automated", 3}}));
        server.script("GET", "/api/journal-entries/counts", 200, json(QJsonObject{{"total", 5}, {"automated", 3}}));
        server.script("GET", "/api/journal-entries/counts", 200, json(QJsonObject{{"total", 5}, {"automated", 3}}));
        server.script("GET", "/api/journal-entries/counts", 500, "");
        AccountingProvider store;

        // Generic because the reads return different types. A read that succeeds gives an empty
        // string, which matches none of the expected texts, so a swallowed failure fails the
        // comparison.
        auto failure = [](auto task) {
            try {
                await(std::move(task));
            } catch (const AppException &e) {
                return e.displayText();
            }
            return QString();
        };
        const QString trialBalanceFailure = QStringLiteral("Exception: Failed to load trial balance");
        // The reports below are built on the trial balance, so its failure must come out of each
        // of them with the same text, not as a report of zeros.
        QCOMPARE(failure(store.getTrialBalance()), trialBalanceFailure);
        QCOMPARE(failure(store.getAccountsWithTransactionCount()), trialBalanceFailure);
        QCOMPARE(failure(store.getTradingAccount()), trialBalanceFailure);
        QCOMPARE(failure(store.getProfitAndLoss()), trialBalanceFailure);
        QCOMPARE(failure(store.getIncomeStatementData()), trialBalanceFailure);
        QCOMPARE(failure(store.getBalanceSheetData()), trialBalanceFailure);

        // A count the answer lacks is 0; a failed request is a failure, not 0.
        QCOMPARE(await(store.getTotalJournalEntriesCount()), 5);
        // The answer holds a total of 5 and 3 automated but no manual count. The result is 0: it
        // is not worked out as 5 - 3 = 2.
        QCOMPARE(await(store.getManualJournalEntriesCount()), 0);
        QCOMPARE(await(store.getAutomatedJournalEntriesCount()), 3);
        QCOMPARE(failure(store.getTotalJournalEntriesCount()),
                 QStringLiteral("Exception: Failed to load journal counts"));
    }
};

PUBLISHING_TEST(AccountingStoreTest)

#include "accounting_store_test.moc"
