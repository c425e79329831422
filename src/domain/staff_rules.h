#pragma once
// The rules of the staff screens and their two documents: which employees the list shows,
// how amounts typed in the dialogs are read and written back, the month and weekday
// names, the staff report's lines and totals, and one employee's month statement.
#include "domain/staff_dues.h"
#include "models/employee_models.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace StaffRules {

inline constexpr const char16_t *monthlyType = u"monthly";
inline constexpr const char16_t *allJobs = u"الكل";

// The four transaction types in the order the dialogs offer them.
QStringList transactionTypes();

// ---- the staff list ----
// Employees whose type is exactly "monthly", in the given order.
QList<Employee> monthlyStaff(const QList<Employee> &employees);
// "الكل", then each job of `staff` once, in the order of first appearance.
QStringList jobChoices(const QList<Employee> &staff);
// Name or phone contains `search` (case-sensitive; empty matches all) and the job is the
// chosen one (or `allJobs`).
bool listed(const Employee &employee, const QString &search, const QString &job);
// Sum of the monthly salaries.
double salaryTotal(const QList<Employee> &staff);

// ---- amounts ----
// A typed amount: the number it reads as, 0 when it is not a finite number.
double typedAmount(const QString &text);
// Rounded to whole pounds (halves away from zero), no separators, in the signed form of
// right-to-left text (Money::signedFixed): "2400", "-200" with its minus before the digits.
QString wholePounds(double amount);
// Year, month and day joined by "/" without leading zeros: 2026/3/5.
QString shortDay(const QDate &day);

// ---- names ----
// Arabic name of the month and the year, Western digits: "فبراير 2028".
QString monthTitle(const StaffDues::Month &month);
// Arabic weekday name of the day.
QString weekdayName(const QDate &day);

// ---- the staff report ----
// The figures the report is given, by employee id (a missing id counts 0).
struct ReportFigures
{
    QHash<QString, int> absentDays;
    QHash<QString, double> advances;
    QHash<QString, double> deductions;
    QHash<QString, double> earnings;
    QHash<QString, double> extras;
    QHash<QString, int> presentDays;
};
struct ReportLine
{
    QString name;
    int presentDays = 0, absentDays = 0;
    double advances = 0, deductions = 0, extras = 0, net = 0;
};
struct ReportTable
{
    QList<ReportLine> lines;
    ReportLine totals; // name empty
};
// One line per employee, in order. Net: the monthly salary for a "monthly" employee, the
// earnings for any other, less advances and deductions, plus extras.
ReportTable staffReport(const QList<Employee> &employees, const ReportFigures &figures);
// What an employee who is not monthly has earned and not been paid: the wage of each unpaid
// present day. Its overtime and deductions are in the extras, deductions and advances
// already, so they are left out here and counted once.
double unpaidWages(const QList<Attendance> &attendance);

// ---- one employee's month ----
struct MonthStatement
{
    int presentDays = 0;
    int daysInMonth = 0;
    int absentDays = 0;
    double additions = 0, deductions = 0, advances = 0;
    double balance = 0;
};
// Present days are the present records, absent days the rest of the month. Additions: the
// "إضافة" amounts and every record's overtime; deductions: the "خصم" amounts and the
// present records' deductions; advances: the "سلفة" amounts and the absent records'
// deductions; other types count nowhere. Balance: the base less advances and deductions
// plus additions, the base being the monthly salary of a "monthly" employee and, for any
// other, the wages of the unpaid present days.
MonthStatement monthStatement(const Employee &employee, const QList<Attendance> &attendance,
                              const QList<EmployeeTransaction> &transactions, const StaffDues::Month &month);

} // namespace StaffRules
