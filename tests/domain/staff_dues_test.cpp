// An employee's figures from attendance and transactions (the worked case: dues 260,
// overtime 140, deductions 410, advances 550, balance 2180 at a salary of 3000), each kind
// of row on its own, and the month boundaries of the day counts and of the month view.
#include "domain/staff_dues.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

// Lets a Figures value be a column of the QTest data table; addColumn and QFETCH need the type
// known to Qt's meta-type system. The macro specialises a Qt template, so it has to stay outside
// the namespace below.
Q_DECLARE_METATYPE(StaffDues::Figures)

namespace {

// The id comes from the date alone, so two rows on one date would share it; give each row in a
// list its own date. The date is stored as the start of that day.
Attendance day(const QDate &date, bool present, bool paid, double wage, double overtime, double deduction)
{
    Attendance a;
    a.id = "a-" + date.toString(Qt::ISODate);
    a.employeeId = "e1";
    a.date = date.startOfDay();
    a.isPresent = present;
    a.isPaid = paid;
    a.dailyWageAtTime = wage;
    a.overtime = overtime;
    a.deduction = deduction;
    a.division = "publishing";
    return a;
}

// Type and date together make the id, which keeps the two absence charges of the worked case
// apart.
EmployeeTransaction movement(const QString &type, double amount, const QDate &date)
{
    EmployeeTransaction t =
        TestSupport::Records::staffMovement("t-" + type + date.toString(Qt::ISODate), "e1", type, amount, date);
    t.division = "publishing";
    return t;
}

// The reference date passed to compute: its month, June 2025, decides which rows add to the day
// counts. The money figures do not depend on it.
const QDate kToday(2025, 6, 15);

} // namespace

// QTest runs each private slot as a test, except that a slot named with the suffix _data first
// fills the table for its namesake, which then runs once per row. Column names and types must
// match the QFETCH calls. Q_OBJECT in a .cpp file is why the .moc include closes the file; without
// it the class does not link.
class StaffDuesTest : public QObject
{
    Q_OBJECT
private slots:
    void workedCase()
    {
        // The paid day adds overtime 20 and deduction 10 but no dues. The absent day earns no
        // wage: its 50 goes to advances and lowers dues. The May day is still owed, 300 + 20 - 10
        // = 310, so dues are 310 - 50 = 260.
        const QList<Attendance> attendance{
            day(QDate(2025, 6, 2), true, true, 300, 20, 10), // paid present day
            day(QDate(2025, 6, 3), false, false, 300, 0, 50), // unpaid absent day with a deduction
            day(QDate(2025, 5, 28), true, false, 300, 20, 10), // unpaid present day, last month
        };
        // The addition joins the overtime: 20 + 20 + 100 = 140. Both absence charges join the
        // deductions: 10 + 10 + 190 + 150 + 50 = 410. Advances are 50 from the absent day plus
        // 500. The 999 has a type that compute does not book, so it must show up in no figure.
        const QList<EmployeeTransaction> transactions{
            movement("إضافة", 100, QDate(2025, 6, 1)), movement("غياب", 150, QDate(2025, 5, 20)),
            movement("غياب", 50, QDate(2025, 6, 10)),  movement("خصم", 190, QDate(2025, 4, 1)),
            movement("سلفة", 500, QDate(2025, 6, 5)),  movement("مكافأة", 999, QDate(2025, 6, 5)),
        };
        const StaffDues::Figures f = StaffDues::compute(attendance, transactions, kToday);
        QCOMPARE(f.dues, 260.0);
        QCOMPARE(f.overtime, 140.0);
        QCOMPARE(f.deductions, 410.0);
        QCOMPARE(f.advances, 550.0);
        QCOMPARE(f.absenceAmount, 200.0);
        // The present day of 28 May is paid for in dues but not counted here, because it lies
        // outside June.
        QCOMPARE(f.presentDays, 1);
        // This one day is the absence charge of 10 June. The absent attendance row of 3 June does
        // not count, and the charge of 20 May is in another month.
        QCOMPARE(f.absentDays, 1);
        // 3000 + 140 - 410 - 550 = 2180. The dues of 260 take no part; adding them would count the
        // attendance overtime and deductions twice.
        QCOMPARE(StaffDues::balance(3000, f), 2180.0);
    }

    void eachKindOfRow_data()
    {
        QTest::addColumn<QList<Attendance>>("attendance");
        QTest::addColumn<QList<EmployeeTransaction>>("transactions");
        QTest::addColumn<StaffDues::Figures>("expected");
        QTest::newRow("nothing recorded")
            << QList<Attendance>{} << QList<EmployeeTransaction>{} << StaffDues::Figures{};
        // Fields not named in the initialiser keep their defaults, so each expected value spells
        // out just what its row changes. A paid day leaves dues untouched.
        QTest::newRow("paid present day")
            << QList<Attendance>{day(kToday, true, true, 300, 20, 10)} << QList<EmployeeTransaction>{}
            << StaffDues::Figures{.overtime = 20, .deductions = 10, .presentDays = 1};
        // The wage of 300 is not earned on an absent day, and absentDays stays 0: that count comes
        // from absence charges, not from attendance rows.
        QTest::newRow("unpaid absent day: deduction is an advance")
            << QList<Attendance>{day(kToday, false, false, 300, 0, 50)} << QList<EmployeeTransaction>{}
            << StaffDues::Figures{.dues = -50, .advances = 50};
        // Dues take the whole day, 300 + 20 - 10 = 310, while overtime and deductions are also
        // reported separately.
        QTest::newRow("unpaid present day")
            << QList<Attendance>{day(kToday, true, false, 300, 20, 10)} << QList<EmployeeTransaction>{}
            << StaffDues::Figures{.dues = 310, .overtime = 20, .deductions = 10, .presentDays = 1};
        QTest::newRow("absence charge last month")
            << QList<Attendance>{} << QList<EmployeeTransaction>{movement("غياب", 200, QDate(2025, 5, 15))}
            << StaffDues::Figures{.deductions = 200, .absenceAmount = 200};
        // The same charge as in the row before, now dated in the reference month: the money is
        // equal and the day count goes from 0 to 1.
        QTest::newRow("absence charge today")
            << QList<Attendance>{} << QList<EmployeeTransaction>{movement("غياب", 200, kToday)}
            << StaffDues::Figures{.deductions = 200, .absenceAmount = 200, .absentDays = 1};
        QTest::newRow("unknown type feeds nothing")
            << QList<Attendance>{} << QList<EmployeeTransaction>{movement("مكافأة", 200, kToday)}
            << StaffDues::Figures{};
    }
    void eachKindOfRow()
    {
        QFETCH(QList<Attendance>, attendance);
        QFETCH(QList<EmployeeTransaction>, transactions);
        QFETCH(StaffDues::Figures, expected);
        const StaffDues::Figures f = StaffDues::compute(attendance, transactions, kToday);
        // Compared field by field, so that a failure names the figure that differs.
        QCOMPARE(f.dues, expected.dues);
        QCOMPARE(f.overtime, expected.overtime);
        QCOMPARE(f.deductions, expected.deductions);
        QCOMPARE(f.advances, expected.advances);
        QCOMPARE(f.absenceAmount, expected.absenceAmount);
        QCOMPARE(f.presentDays, expected.presentDays);
        QCOMPARE(f.absentDays, expected.absentDays);
    }

    void daysCountOnlyInTheReferenceMonth_data()
    {
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QDate>("recorded");
        QTest::addColumn<int>("counted");
        QTest::newRow("29 February 2028") << QDate(2028, 2, 29) << QDate(2028, 2, 29) << 1;
        QTest::newRow("1 March after February 2028") << QDate(2028, 2, 29) << QDate(2028, 3, 1) << 0;
        // Same month number, other year: comparing months without the year would count this row.
        QTest::newRow("February of another year") << QDate(2028, 2, 29) << QDate(2027, 2, 28) << 0;
        QTest::newRow("December before January") << QDate(2026, 1, 1) << QDate(2025, 12, 31) << 0;
        QTest::newRow("first of January") << QDate(2026, 1, 31) << QDate(2026, 1, 1) << 1;
    }
    void daysCountOnlyInTheReferenceMonth()
    {
        QFETCH(QDate, reference);
        QFETCH(QDate, recorded);
        QFETCH(int, counted);
        // One present day and one absence charge share the recorded date, so a single expected
        // number serves both day counts.
        const StaffDues::Figures f =
            StaffDues::compute({day(recorded, true, true, 100, 0, 0)}, {movement("غياب", 10, recorded)}, reference);
        QCOMPARE(f.presentDays, counted);
        QCOMPARE(f.absentDays, counted);
        QCOMPARE(f.absenceAmount, 10.0); // money covers the whole history
    }

    void monthsStepAcrossYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("previousFirst");
        QTest::addColumn<QDate>("nextFirst");
        QTest::newRow("February 2028") << 2028 << 2 << 29 << QDate(2028, 1, 1) << QDate(2028, 3, 1);
        QTest::newRow("February 2027") << 2027 << 2 << 28 << QDate(2027, 1, 1) << QDate(2027, 3, 1);
        QTest::newRow("January back to December") << 2026 << 1 << 31 << QDate(2025, 12, 1) << QDate(2026, 2, 1);
        QTest::newRow("December on to January") << 2025 << 12 << 31 << QDate(2025, 11, 1) << QDate(2026, 1, 1);
        QTest::newRow("30-day month") << 2025 << 4 << 30 << QDate(2025, 3, 1) << QDate(2025, 5, 1);
    }
    void monthsStepAcrossYears()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(QDate, previousFirst);
        QFETCH(QDate, nextFirst);
        const StaffDues::Month m{year, month};
        QCOMPARE(m.dayCount(), days);
        QCOMPARE(m.previous().firstDay(), previousFirst);
        QCOMPARE(m.next().firstDay(), nextFirst);
        // Stepping forward and back must give the same month, also over a year end: December 2025
        // to January 2026 and back.
        QCOMPARE(m.next().previous(), m);
        // The edges of the month: for February 2028 the 29th is inside, 1 March is outside, and so
        // is 1 February 2029, which has the same month number.
        QVERIFY(m.contains(QDate(year, month, days)));
        QVERIFY(!m.contains(QDate(year, month, days).addDays(1)));
        QVERIFY(!m.contains(QDate(year + 1, month, 1)));
    }

    // The whole month counts, as on the printed month: every day without a present record
    // is absent, the days still to come of the current month included.
    void monthViewCountsTheWholeMonth_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("absent");
        // Present records on the 1st, 2nd and 3rd and an absent one on the 4th.
        QTest::newRow("April, 30 days") << 4 << 3 << 27;
        QTest::newRow("May, 31 days") << 5 << 3 << 28;
        QTest::newRow("February, 28 days") << 2 << 3 << 25;
    }
    void monthViewCountsTheWholeMonth()
    {
        QFETCH(int, month);
        QFETCH(int, present);
        QFETCH(int, absent);
        // The absent record on the 4th must not add to the days without a record: April gives 30 -
        // 3 = 27, not 28.
        const QList<Attendance> records{day(QDate(2025, month, 1), true, false, 100, 0, 0),
                                        day(QDate(2025, month, 2), true, false, 100, 0, 0),
                                        day(QDate(2025, month, 3), true, false, 100, 0, 0),
                                        day(QDate(2025, month, 4), false, false, 100, 0, 0)};
        const StaffDues::MonthDays days = StaffDues::monthDays(records, StaffDues::Month{2025, month});
        QCOMPARE(days.present, present);
        QCOMPARE(days.absent, absent);
    }
};

PUBLISHING_TEST(StaffDuesTest)

#include "staff_dues_test.moc"
