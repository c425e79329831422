// The failures a store keeps per list: the most recent one is shown, and a list that
// loads takes only its own failure away.
#include "models/app_exception.h"
#include "providers/load_failures.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
std::exception_ptr failure(const QString &message)
{
    return std::make_exception_ptr(ApiException(message));
}
} // namespace

class LoadFailuresTest : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheMostRecentPerList()
    {
        LoadFailures failures;
        QVERIFY(failures.isEmpty());
        QVERIFY(failures.lastText().isEmpty());

        failures.fail("books", failure("books down"));
        failures.fail("sales", failure("sales down"));
        QCOMPARE(failures.lastText(), QStringLiteral("sales down"));
        // The books failing again become the most recent, once.
        failures.fail("books", failure("books still down"));
        QCOMPARE(failures.lastText(), QStringLiteral("books still down"));
        failures.clear("books");
        QCOMPARE(failures.lastText(), QStringLiteral("sales down"));
        // Another list loading changes nothing.
        failures.clear("clients");
        QVERIFY(!failures.isEmpty());
        failures.clear("sales");
        QVERIFY(failures.isEmpty());
        QVERIFY(failures.lastText().isEmpty());
    }

    void logsWithThePrefix()
    {
        QTest::ignoreMessage(QtDebugMsg, "Error loading notes: تعذر تحميل الملاحظات");
        QCOMPARE(logFailure("Error loading notes: ", failure("Failed to load notes")),
                 QStringLiteral("تعذر تحميل الملاحظات"));
        QTest::ignoreMessage(QtDebugMsg, "Error: خطأ غير معروف");
        QCOMPARE(logFailure("Error: ", std::make_exception_ptr(42)), QStringLiteral("خطأ غير معروف"));
    }
};

PUBLISHING_TEST(LoadFailuresTest)
#include "load_failures_test.moc"
