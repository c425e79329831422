// The day rows of the attendance screen under QAbstractItemModelTester: a table's days cut at
// the month's end, weekday names, ticks from the present days, and a tick set by the user
// asking for the toggle without changing the model.
#include "support/test_registry.h"
#include "tables/attendance_days_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// Both tests drive the model directly, with no view. Qt's model tester stays attached throughout
// and fails the test if a signal or index breaks the model contract.
class AttendanceDaysModelTest : public QObject
{
    Q_OBJECT
private slots:
    void daysOfTheMonth_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("rows");
        // Rows run from day 21 to the month's last day, both counted: 29 - 21 + 1 = 9 in a leap
        // year, 8 in 2027, 11 and 10 for the longer months.
        QTest::newRow("February 2028") << 2028 << 2 << 9;
        QTest::newRow("February 2027") << 2027 << 2 << 8;
        QTest::newRow("31-day month") << 2026 << 12 << 11;
        QTest::newRow("30-day month") << 2026 << 11 << 10;
    }
    void daysOfTheMonth()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, rows);
        // The range asks for day 31 in each case, so the shorter months prove the cut.
        AttendanceDaysModel model(21, 31);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMonth(StaffDues::Month{year, month}, {21, 22});
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.index(0, AttendanceDaysModel::Number).data().toString(), QStringLiteral("21"));
        QCOMPARE(model.index(0, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Row 2 is day 23, the first one not among the present days 21 and 22.
        QCOMPARE(model.index(2, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.headerData(AttendanceDaysModel::Present, Qt::Horizontal).toString(), QStringLiteral("حضور"));
    }

    void aTickAsksForTheToggle()
    {
        AttendanceDaysModel model(1, 10);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMonth(StaffDues::Month{2026, 12}, {});
        // 1 December 2026 is a Tuesday; the cell joins the weekday's name and the day number.
        QCOMPARE(model.index(0, AttendanceDaysModel::Weekday).data().toString(), QStringLiteral("الثلاثاء 1"));
        QVERIFY(model.flags(model.index(4, AttendanceDaysModel::Present)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(4, AttendanceDaysModel::Number)) & Qt::ItemIsUserCheckable));
        QSignalSpy asked(&model, &AttendanceDaysModel::toggleRequested);
        // False is the expected answer: the model stores nothing and only emits the request.
        QVERIFY(!model.setData(model.index(4, AttendanceDaysModel::Present), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(asked.count(), 1);
        // The signal carries the day, not the row: row 4 of a table starting at day 1 is day 5.
        QCOMPARE(asked.first().first().toInt(), 5);
        QCOMPARE(model.index(4, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // The tick follows once the day is read back present.
        model.setPresentDays({5});
        QCOMPARE(model.index(4, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// Q_OBJECT code to link.
PUBLISHING_TEST(AttendanceDaysModelTest)

#include "attendance_days_model_test.moc"
