// The staff store over HTTP against the scripted server: a history row that its reader
// rejects is skipped and logged while the other rows and employees still count.
#include "domain/clock.h"
#include "providers/publishing_employee_provider.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace TestSupport;
using TestSupport::json;

// Runs the publishing staff store against scripted HTTP answers and checks the figures it derives
// for two employees. The employee list, then attendance and transactions for both, are queued
// before the store is constructed and told to fetch, so the answers are waiting when it asks. One
// attendance row and one transaction row lack a field, and the expected sums come from the
// complete rows alone.
class StaffStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, even one that a failed check ended early, so
    // the clock fixed below cannot leak into a later test.
    void cleanup() { Clock::reset(); }

    void unreadableRowIsSkippedAndTheOthersCount()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        // The second employee has no type and must still be loaded: the size check below expects
        // both.
        server.script("GET", "/api/employees?division=publishing", 200,
                      json(QJsonArray{QJsonObject{{"id", "e1"}, {"name", "سعاد"}, {"type", "monthly"}},
                                      QJsonObject{{"id", "e2"}, {"name", "كريم"}}}));
        // Row a2 has no date. Were it counted as well, e1 would come to 600 due and 2 days
        // present, not 300 and 1.
        server.script("GET", "/api/employees/e1/attendance", 200,
                      json(QJsonArray{QJsonObject{{"id", "a1"},
                                                  {"employeeId", "e1"},
                                                  {"date", "2025-06-02"},
                                                  {"isPresent", 1},
                                                  {"dailyWageAtTime", 300}},
                                      QJsonObject{{"id", "a2"},
                                                  {"employeeId", "e1"},
                                                  {"isPresent", 1},
                                                  {"dailyWageAtTime", 300}}}));
        server.script("GET", "/api/employees/e1/transactions", 200,
                      json(QJsonArray{QJsonObject{{"id", "t1"},
                                                  {"employeeId", "e1"},
                                                  {"type", "سلفة"},
                                                  {"amount", 100},
                                                  {"date", "2025-06-05"}}}));
        server.script("GET", "/api/employees/e2/attendance", 200, "[]");
        // t2 has no employeeId. Counting both rows would give deductions of 45, so the 40 expected
        // below can only be t3.
        server.script("GET", "/api/employees/e2/transactions", 200,
                      json(QJsonArray{QJsonObject{{"id", "t2"}, {"type", "خصم"}, {"amount", 5}, {"date", "2025-06-05"}},
                                      QJsonObject{{"id", "t3"},
                                                  {"employeeId", "e2"},
                                                  {"type", "خصم"},
                                                  {"amount", 40},
                                                  {"date", "2025-06-06"}}}));

        PublishingEmployeeProvider store;
        // Must be announced before the fetch that logs. Qt Test fails the function if an announced
        // message never arrives, so these two lines also prove that both skips were logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipped unreadable attendance row of employee e1: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Skipped unreadable transaction row of employee e2: "));
        await(store.fetchEmployees());
        QVERIFY2(!store.hasLoadError(), qPrintable(store.lastLoadError()));
        QCOMPARE(store.employees().size(), 2);
        QCOMPARE(store.getEmployeeDue("e1"), 300.0);
        QCOMPARE(store.getEmployeePresent("e1"), 1);
        QCOMPARE(store.getEmployeeAdvances("e1"), 100.0);
        QCOMPARE(store.getEmployeeDeductions("e2"), 40.0);
        QVERIFY(store.hasFigures("e2"));
    }
};

PUBLISHING_TEST(StaffStoreTest)

#include "staff_store_test.moc"
