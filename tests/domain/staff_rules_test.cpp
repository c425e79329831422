// The staff screens' rules: who the list shows and its job choices, typed amounts and how
// they are written, month and weekday names, the staff report's nets and totals (a daily
// employee's overtime and deductions counted once) and the month statement's figures.
#include "domain/staff_rules.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

namespace {

// The default job and phone are shared by several employees, so a test that filters on either has
// to pass its own value.
Employee employee(const QString &id, const QString &name, const QString &type, double salary,
                  const QString &job = QStringLiteral("محاسب"), const QString &phone = QStringLiteral("0100"))
{
    Employee e = TestSupport::Records::employee(id, name, type, salary);
    e.job = job;
    e.phone = phone;
    return e;
}

// Rows for the employee "e1" with an id taken from the date; use one row per date in a list.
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
    return a;
}

// The date is fixed at 10 February 2024, so these movements fall in a month statement for that
// month and no other. The id holds just the type, so use each type once per list.
EmployeeTransaction movement(const QString &type, double amount)
{
    return TestSupport::Records::staffMovement("t-" + type, "e1", type, amount, QDate(2024, 2, 10));
}

} // namespace

Q_DECLARE_METATYPE(Employee)

class StaffRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void listShowsMonthlyStaffBySearchAndJob_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("names");
        // "الكل" is the choice that lets every job through, and an empty search matches everyone.
        QTest::newRow("everyone") << ""
                                  << "الكل" << QStringList{"أحمد", "سارة", "منى"};
        // Part of a name is enough to match.
        QTest::newRow("by name") << "سار"
                                 << "الكل" << QStringList{"سارة"};
        QTest::newRow("by phone") << "0111"
                                  << "الكل" << QStringList{"منى"};
        QTest::newRow("by job") << ""
                                << "سائق" << QStringList{"سارة"};
        QTest::newRow("case-sensitive") << "ahmed"
                                        << "الكل" << QStringList{};
        // Both conditions must hold: this name exists, but with the job "محاسب".
        QTest::newRow("search and job") << "أحمد"
                                        << "سائق" << QStringList{};
    }
    void listShowsMonthlyStaffBySearchAndJob()
    {
        QFETCH(QString, search);
        QFETCH(QString, job);
        QFETCH(QStringList, names);
        // Two employees are here to be left out: the daily one, and the one whose type is
        // "Monthly" with a capital, since the type must match exactly.
        const QList<Employee> all{employee("1", "أحمد", "monthly", 3000), employee("2", "عامل", "daily", 0, "سائق"),
                                  employee("3", "سارة", "monthly", 2000, "سائق"),
                                  employee("4", "منى", "monthly", 1000, "محاسب", "0111"),
                                  employee("5", "Ahmed", "Monthly", 10)};
        // The list is built in two steps: monthlyStaff drops the other types first, then listed
        // applies the search and the job to what remains. The job choices and the salary total
        // come from the first step, so they do not change with the search.
        const QList<Employee> staff = StaffRules::monthlyStaff(all);
        QStringList shown;
        for (const Employee &e : staff)
            if (StaffRules::listed(e, search, job)) shown << e.name;
        QCOMPARE(shown, names);
        // The daily employee's job is no choice; jobs in order of first appearance.
        QCOMPARE(StaffRules::jobChoices(staff), (QStringList{"الكل", "محاسب", "سائق"}));
        // 3000 + 2000 + 1000; the salary of 10 under the type "Monthly" is not in it.
        QCOMPARE(StaffRules::salaryTotal(staff), 6000.0);
    }

    void typedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount");
        QTest::newRow("whole") << "150" << 150.0;
        QTest::newRow("decimal with blanks") << " 12.5 " << 12.5;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        // The sign is kept: a negative entry is not turned into 0 here, so refusing it is left to
        // the caller.
        QTest::newRow("negative") << "-5" << -5.0;
        QTest::newRow("not finite") << "inf" << 0.0;
    }
    void typedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        QCOMPARE(StaffRules::typedAmount(typed), amount);
    }

    void writtenForms()
    {
        // Halves round away from zero. Rounding to the even neighbour would give 12 here and 250
        // for the 250.5 below.
        QCOMPARE(StaffRules::wholePounds(12.5), QStringLiteral("13"));
        // U+2066 and U+2069 isolate the number as left-to-right text, so the minus sign stays
        // before the digits inside Arabic text.
        QCOMPARE(StaffRules::wholePounds(-80.4), QStringLiteral("\u2066-80\u2069"));
        QCOMPARE(StaffRules::wholePounds(250.5), QStringLiteral("251"));
        // Month and day are written without leading zeros.
        QCOMPARE(StaffRules::shortDay(QDate(2026, 3, 5)), QStringLiteral("2026/3/5"));
        QCOMPARE(StaffRules::monthTitle({2028, 2}), QStringLiteral("فبراير 2028"));
        QCOMPARE(StaffRules::monthTitle({2025, 12}), QStringLiteral("ديسمبر 2025"));
        QCOMPARE(StaffRules::weekdayName(QDate(2026, 12, 14)), QStringLiteral("الاثنين"));
        QCOMPARE(StaffRules::weekdayName(QDate(2026, 12, 18)), QStringLiteral("الجمعة"));
    }

    void staffReportNets_data()
    {
        QTest::addColumn<Employee>("who");
        QTest::addColumn<double>("net");
        // 3000 - 500 - 200 + 150 = 2450. The 7777 in earnings for this employee must be ignored,
        // because a monthly net starts from the salary.
        QTest::newRow("monthly 3000 less 500 and 200 plus 150") << employee("m", "م", "monthly", 3000) << 2450.0;
        // 1200 - 100 = 1100; the salary of 9999 plays no part for a daily employee.
        QTest::newRow("daily from its earnings 1200 less 100") << employee("d", "د", "daily", 9999) << 1100.0;
        QTest::newRow("monthly without figures keeps its salary") << employee("x", "س", "monthly", 1800) << 1800.0;
        // With no entry in earnings a daily net starts from 0 and does not fall back on the
        // salary.
        QTest::newRow("other type without figures") << employee("y", "ص", "daily", 1800) << 0.0;
    }
    void staffReportNets()
    {
        QFETCH(Employee, who);
        QFETCH(double, net);
        // Each figure is a map from employee id to value, and an id without an entry counts as 0.
        // One set serves all the rows, so it also holds values that some rows must ignore.
        StaffRules::ReportFigures f;
        f.advances = {{"m", 500}, {"d", 100}};
        f.deductions = {{"m", 200}};
        f.extras = {{"m", 150}};
        f.earnings = {{"d", 1200}, {"m", 7777}};
        f.presentDays = {{"m", 20}, {"d", 3}};
        f.absentDays = {{"m", 2}};
        const StaffRules::ReportTable table = StaffRules::staffReport({who}, f);
        QCOMPARE(table.lines.size(), 1);
        QCOMPARE(table.lines.first().net, net);
        QCOMPARE(table.totals.net, net);
    }

    void staffReportTotals()
    {
        StaffRules::ReportFigures f;
        f.advances = {{"1", 250.5}, {"2", 100}};
        f.presentDays = {{"1", 3}, {"2", 4}};
        f.absentDays = {{"2", 1}};
        // The nets are 1000 - 250.5 = 749.5 and 500 - 100 = 400, together 1149.5. The first
        // employee has no absentDays entry and adds 0 to that total.
        const StaffRules::ReportTable table =
            StaffRules::staffReport({employee("1", "أ", "monthly", 1000), employee("2", "ب", "monthly", 500)}, f);
        QCOMPARE(table.lines.size(), 2);
        QCOMPARE(table.totals.presentDays, 7);
        QCOMPARE(table.totals.absentDays, 1);
        QCOMPARE(table.totals.advances, 350.5);
        QCOMPARE(table.totals.net, 1149.5);
        // The staff list decides the lines: figures for ids that are not in it create no line and
        // enter no total.
        QVERIFY(StaffRules::staffReport({}, f).lines.isEmpty());
        QCOMPARE(StaffRules::staffReport({}, f).totals.net, 0.0);
    }

    // A daily employee: one unpaid present day (300, overtime 20, deduction 10), one unpaid
    // absent day with a deduction of 50, one paid present day. The net counts the overtime
    // and the deductions once: 300 wages + 20 - 10 - 50.
    void dailyEmployeeCountsOvertimeAndDeductionsOnce()
    {
        const QList<Attendance> history{day(QDate(2025, 6, 2), true, false, 300, 20, 10),
                                        day(QDate(2025, 6, 3), false, false, 300, 0, 50),
                                        day(QDate(2025, 6, 4), true, true, 300, 0, 0)};
        const StaffDues::Figures figures = StaffDues::compute(history, {}, QDate(2025, 6, 15));
        StaffRules::ReportFigures f;
        // The bare wage of the unpaid present day, 300. Passing figures.dues (310 - 50 = 260)
        // would give 260 + 20 - 10 - 50 = 220, with overtime and deductions counted twice.
        f.earnings = {{"d", StaffRules::unpaidWages(history)}};
        f.advances = {{"d", figures.advances}};
        f.deductions = {{"d", figures.deductions}};
        f.extras = {{"d", figures.overtime}};
        const StaffRules::ReportTable table = StaffRules::staffReport({employee("d", "د", "daily", 0)}, f);
        QCOMPARE(table.lines.first().net, 260.0);
        // The month statement of the same days agrees.
        const StaffRules::MonthStatement s =
            StaffRules::monthStatement(employee("d", "د", "daily", 0), history, {}, {2025, 6});
        // The statement works from the attendance rows themselves, with a salary of 0, and must
        // reach the same 260 as the report.
        QCOMPARE(s.balance, 260.0);
    }

    void monthStatementFigures_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("absent");
        // 2024 is a leap year: 29 - 20 = 9 days absent, against 28 - 20 = 8 in 2023. With no
        // records at all, the whole month is absent.
        QTest::newRow("February 2024") << 2024 << 20 << 9;
        QTest::newRow("February 2023") << 2023 << 20 << 8;
        QTest::newRow("no records") << 2024 << 0 << 29;
    }
    void monthStatementFigures()
    {
        QFETCH(int, year);
        QFETCH(int, present);
        QFETCH(int, absent);
        QList<Attendance> records;
        // One record per day from the 1st on; present must not exceed the length of February, and
        // 0 leaves the list empty.
        for (int d = 1; d <= present; ++d)
            records << day(QDate(year, 2, d), true, true, 100, 0, 0);
        const StaffRules::MonthStatement s =
            StaffRules::monthStatement(employee("1", "أ", "monthly", 0), records, {}, {year, 2});
        QCOMPARE(s.presentDays, present);
        QCOMPARE(s.absentDays, absent);
    }

    void monthStatementWorkedCase()
    {
        const QList<EmployeeTransaction> moves{movement("سلفة", 500), movement("خصم", 100), movement("إضافة", 200),
                                               movement("غياب", 150)};
        // The wages are 0, so these days bring just their overtime and deductions into the
        // statement.
        const QList<Attendance> records{day(QDate(2024, 2, 1), true, false, 0, 50, 30),
                                        day(QDate(2024, 2, 2), false, false, 0, 0, 40)};
        const StaffRules::MonthStatement s =
            StaffRules::monthStatement(employee("1", "أ", "monthly", 4000), records, moves, {2024, 2});
        // The addition of 200 plus the overtime of 50; the deductions below are 100 + 30.
        QCOMPARE(s.additions, 250.0);
        QCOMPARE(s.deductions, 130.0);
        // The absent day's deduction is an advance; "غياب" counts nowhere.
        QCOMPARE(s.advances, 540.0);
        // 4000 + 250 - 130 - 540 = 3580. StaffDues::compute books an absence charge as a
        // deduction, but the statement does not: with the 150 the deductions would be 280 and the
        // balance 3430.
        QCOMPARE(s.balance, 3580.0);
    }
};

PUBLISHING_TEST(StaffRulesTest)

#include "staff_rules_test.moc"
