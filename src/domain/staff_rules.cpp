/*
 * Filters and labels staff for display and works out their pay. staffReport() builds a table for
 * many employees from sums already made, while monthStatement() starts from one employee's raw
 * records. Both take a base, subtract advances and deductions and add extras; the base is the
 * fixed salary for monthly staff and earned wages for the others. Nothing is kept between calls.
 */
#include "domain/staff_rules.h"

#include "domain/money.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace StaffRules {

namespace {
bool isMonthly(const Employee &e)
{
    return e.type == QStringView(monthlyType);
}

QLocale arabic()
{
    // A fixed locale keeps month and weekday names Arabic whatever the system language is.
    return QLocale(QLocale::Arabic, QLocale::Egypt);
}
} // namespace

QStringList transactionTypes()
{
    return {QString::fromUtf16(StaffDues::deductionType), QString::fromUtf16(StaffDues::additionType),
            QString::fromUtf16(StaffDues::advanceType), QString::fromUtf16(StaffDues::absenceType)};
}

QList<Employee> monthlyStaff(const QList<Employee> &employees)
{
    QList<Employee> staff;
    for (const Employee &e : employees)
        if (isMonthly(e)) staff.append(e);
    return staff;
}

QStringList jobChoices(const QList<Employee> &staff)
{
    // The first entry is the choice that listed() treats as matching every job. The others follow
    // in the order first met, each once.
    QStringList jobs{QString::fromUtf16(allJobs)};
    QSet<QString> seen;
    for (const Employee &e : staff) {
        if (seen.contains(e.job)) continue;
        seen.insert(e.job);
        jobs.append(e.job);
    }
    return jobs;
}

bool listed(const Employee &employee, const QString &search, const QString &job)
{
    const bool found = search.isEmpty() || employee.name.contains(search, Qt::CaseSensitive)
                       || employee.phone.contains(search, Qt::CaseSensitive);
    return found && (job == QStringView(allJobs) || employee.job == job);
}

double salaryTotal(const QList<Employee> &staff)
{
    double total = 0;
    for (const Employee &e : staff)
        total += e.monthlySalary;
    return total;
}

double typedAmount(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString wholePounds(double amount)
{
    return Money::signedFixed(amount, 0);
}

QString shortDay(const QDate &day)
{
    // Month and day are not padded: 5 March 2024 gives 2024/3/5.
    return QStringLiteral("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
}

QString monthTitle(const StaffDues::Month &month)
{
    return arabic().monthName(month.month, QLocale::LongFormat) + QLatin1Char(' ') + QString::number(month.year);
}

QString weekdayName(const QDate &day)
{
    return arabic().dayName(day.dayOfWeek(), QLocale::LongFormat);
}

ReportTable staffReport(const QList<Employee> &employees, const ReportFigures &figures)
{
    ReportTable table;
    table.lines.reserve(employees.size());
    for (const Employee &e : employees) {
        ReportLine line;
        line.name = e.name;
        // value() gives 0 for an id without an entry, so an employee with no records still gets a
        // line.
        line.presentDays = figures.presentDays.value(e.id);
        line.absentDays = figures.absentDays.value(e.id);
        line.advances = figures.advances.value(e.id);
        line.deductions = figures.deductions.value(e.id);
        line.extras = figures.extras.value(e.id);
        const double base = isMonthly(e) ? e.monthlySalary : figures.earnings.value(e.id);
        // A salary of 3000 with advances 500, deductions 100 and extras 200 leaves 2600.
        line.net = base - line.advances - line.deductions + line.extras;
        table.totals.presentDays += line.presentDays;
        table.totals.absentDays += line.absentDays;
        table.totals.advances += line.advances;
        table.totals.deductions += line.deductions;
        table.totals.extras += line.extras;
        table.totals.net += line.net;
        table.lines.append(line);
    }
    return table;
}

// Overtime and deductions are left out because monthStatement() adds them separately.
double unpaidWages(const QList<Attendance> &attendance)
{
    double wages = 0;
    for (const Attendance &day : attendance)
        if (day.isPresent && !day.isPaid) wages += day.dailyWageAtTime;
    return wages;
}

// The month supplies only the number of days; neither list is filtered by date, so the caller must
// pass records of that month alone.
MonthStatement monthStatement(const Employee &employee, const QList<Attendance> &attendance,
                              const QList<EmployeeTransaction> &transactions, const StaffDues::Month &month)
{
    MonthStatement s;
    s.daysInMonth = month.dayCount();
    for (const Attendance &day : attendance)
        if (day.isPresent) ++s.presentDays;
    s.absentDays = s.daysInMonth - s.presentDays;
    for (const EmployeeTransaction &t : transactions) {
        if (t.type == QStringView(StaffDues::additionType))
            s.additions += t.amount;
        else if (t.type == QStringView(StaffDues::deductionType))
            s.deductions += t.amount;
        else if (t.type == QStringView(StaffDues::advanceType))
            s.advances += t.amount;
    }
    for (const Attendance &day : attendance) {
        s.additions += day.overtime;
        // A deduction on an absent day counts as an advance, the same split StaffDues::compute()
        // makes. The balance is the same either way, but the two printed sums differ.
        if (day.isPresent)
            s.deductions += day.deduction;
        else
            s.advances += day.deduction;
    }
    const double base = isMonthly(employee) ? employee.monthlySalary : unpaidWages(attendance);
    s.balance = base - s.advances - s.deductions + s.additions;
    return s;
}

} // namespace StaffRules
