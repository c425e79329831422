#pragma once
// The staff reports: the account report of all employees and one employee's month.
#include "models/employee_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

namespace StaffReports {

// One line per employee with days, advances, deductions, extras and net, and a totals line
// (figures by employee id, 0 when missing; the net from StaffRules::staffReport).
QCoro::Task<QByteArray> generateEmployeesReport(QHash<QString, int> absentDays, QHash<QString, double> advances,
                                                QHash<QString, double> deductions, QHash<QString, double> earnings,
                                                QHash<QString, double> extras, QHash<QString, int> presentDays,
                                                QList<Employee> employees);
// One employee's month (1 to 12): the transactions, the days present and absent and the
// balance due (StaffRules::monthStatement).
QCoro::Task<QByteArray> generateEmployeeMonthlyReport(QList<Attendance> attendance, Employee employee, int month,
                                                      QList<EmployeeTransaction> transactions, int year);

} // namespace StaffReports
