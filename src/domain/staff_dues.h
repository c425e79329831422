#pragma once
// An employee's figures from his whole attendance and transaction history, and the
// calendar months the staff screens step through. Money figures cover the whole history;
// present and absent days only the month of the reference date.
#include "models/employee_models.h"

#include <QDate>
#include <QList>

namespace StaffDues {

// The four transaction types.
inline constexpr const char16_t *deductionType = u"خصم";
inline constexpr const char16_t *additionType = u"إضافة";
inline constexpr const char16_t *advanceType = u"سلفة";
inline constexpr const char16_t *absenceType = u"غياب";

struct Figures
{
    double dues = 0, overtime = 0, deductions = 0, advances = 0, absenceAmount = 0;
    int presentDays = 0, absentDays = 0;
};

// Unpaid days add their wage (present days only) plus overtime minus deduction to the dues;
// a deduction on an absent day counts as an advance. "غياب" transactions are deductions,
// make up the absence amount, and count as absent days in the reference month. Other
// transaction types feed nothing.
Figures compute(const QList<Attendance> &attendance, const QList<EmployeeTransaction> &transactions,
                const QDate &reference);

// Monthly salary less advances and deductions plus overtime (the staff list's balance).
double balance(double monthlySalary, const Figures &figures);

// One calendar month.
struct Month
{
    int year = 0;
    int month = 0; // 1 to 12

    static Month of(const QDate &day) { return Month{day.year(), day.month()}; }
    Month next() const;
    Month previous() const;
    int dayCount() const;
    QDate firstDay() const { return QDate(year, month, 1); }
    QDate day(int number) const { return QDate(year, month, number); }
    // The day of `date` as its reader holds it lies in this month.
    bool contains(const QDateTime &date) const;
    bool contains(const QDate &day) const { return day.year() == year && day.month() == month; }

    bool operator==(const Month &) const = default;
};

// Present and absent days of one month's attendance records, as the printed month counts
// them: a present record counts as present; every other day of the month counts as absent.
struct MonthDays
{
    int present = 0;
    int absent = 0;
};
MonthDays monthDays(const QList<Attendance> &monthAttendance, const Month &month);

} // namespace StaffDues
