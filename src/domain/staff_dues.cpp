/*
 * Turns attendance records and transactions into an employee's figures and does the month
 * arithmetic around them. compute() folds both lists into one Figures, which balance() sets
 * against a monthly salary, while monthDays() counts a month's attendance separately.
 */
#include "domain/staff_dues.h"

#include <QSet>

namespace StaffDues {

Figures compute(const QList<Attendance> &attendance, const QList<EmployeeTransaction> &transactions,
                const QDate &reference)
{
    const Month current = Month::of(reference);
    Figures f;
    for (const Attendance &day : attendance) {
        // An unpaid present day with wage 100, overtime 20 and deduction 10 adds 110; marked
        // absent, it adds 10. Paid days still feed the sums below.
        if (!day.isPaid) f.dues += (day.isPresent ? day.dailyWageAtTime : 0) + day.overtime - day.deduction;
        f.overtime += day.overtime;
        if (day.isPresent)
            f.deductions += day.deduction;
        else
            f.advances += day.deduction;
        if (day.isPresent && current.contains(day.date)) ++f.presentDays;
    }
    for (const EmployeeTransaction &t : transactions) {
        if (t.type == QStringView(additionType)) {
            f.overtime += t.amount;
        } else if (t.type == QStringView(deductionType)) {
            f.deductions += t.amount;
        } else if (t.type == QStringView(advanceType)) {
            f.advances += t.amount;
        } else if (t.type == QStringView(absenceType)) {
            f.deductions += t.amount;
            f.absenceAmount += t.amount;
            if (current.contains(t.date)) ++f.absentDays;
        }
    }
    return f;
}

double balance(double monthlySalary, const Figures &figures)
{
    // absenceAmount is already inside deductions, so subtracting it here would count absences
    // twice.
    return monthlySalary - figures.advances - figures.deductions + figures.overtime;
}

Month Month::next() const
{
    return month == 12 ? Month{year + 1, 1} : Month{year, month + 1};
}

Month Month::previous() const
{
    return month == 1 ? Month{year - 1, 12} : Month{year, month - 1};
}

int Month::dayCount() const
{
    return firstDay().daysInMonth();
}

bool Month::contains(const QDateTime &date) const
{
    return contains(date.date());
}

MonthDays monthDays(const QList<Attendance> &monthAttendance, const Month &month)
{
    MonthDays days;
    for (const Attendance &record : monthAttendance)
        if (record.isPresent) ++days.present;
    // Records are neither filtered by month nor merged by day, so the caller passes one month's
    // records, one per day. With 22 present in a 30-day month, 8 are absent.
    days.absent = month.dayCount() - days.present;
    return days;
}

} // namespace StaffDues
