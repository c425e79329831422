#pragma once
// The staff store: the employees of the publishing division, each employee's figures
// (StaffDues) from his whole history, and every employee, transaction and attendance
// operation. Nothing is kept between runs.
//
// Loads keep their failure (lastLoadError) instead of showing zeros: an employee whose
// history could not be read has no figures (hasFigures() is false) until a later load
// succeeds. A history row that cannot be read is skipped and logged; the rest count.
// Writes pass the server's refusal on; a write succeeds when its request succeeded, and
// the reload after it keeps its own failure.
#include "domain/staff_dues.h"
#include "models/employee_models.h"
#include "providers/load_failures.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class PublishingEmployeeProvider : public QObject
{
    Q_OBJECT
public:
    // At most this many history requests are in flight while the figures are computed.
    static constexpr int maxRequestsInFlight = 8;
    // The division this application keeps.
    static QString division() { return QStringLiteral("publishing"); }

    // Loads nothing: the staff list starts the first load.
    explicit PublishingEmployeeProvider(QObject *parent = nullptr);
    ~PublishingEmployeeProvider() override;

    const QList<Employee> &employees() const { return m_employees; }
    bool isLoading() const { return m_activeLoads > 0; }
    // The month of one employee last read by getAttendance.
    const QList<Attendance> &monthAttendance() const { return m_monthAttendance; }

    // Figures by employee id; 0 for an id without figures.
    double getEmployeeDue(const QString &employeeId) const { return figuresOf(employeeId).dues; }
    double getEmployeeOvertime(const QString &employeeId) const { return figuresOf(employeeId).overtime; }
    double getEmployeeDeductions(const QString &employeeId) const { return figuresOf(employeeId).deductions; }
    double getEmployeeAdvances(const QString &employeeId) const { return figuresOf(employeeId).advances; }
    double getEmployeeAbsentAmount(const QString &employeeId) const { return figuresOf(employeeId).absenceAmount; }
    int getEmployeePresent(const QString &employeeId) const { return figuresOf(employeeId).presentDays; }
    int getEmployeeAbsent(const QString &employeeId) const { return figuresOf(employeeId).absentDays; }
    StaffDues::Figures figuresOf(const QString &employeeId) const { return m_figures.value(employeeId); }
    // The wages of the employee's unpaid present days (what an employee paid by the day has
    // earned, without the overtime and deductions the other figures hold); 0 when unknown.
    double getEmployeeUnpaidWages(const QString &employeeId) const { return m_unpaidWages.value(employeeId); }
    // False for an employee whose history failed to load in the last computation.
    bool hasFigures(const QString &employeeId) const { return m_figures.contains(employeeId); }

    // The most recent load failure not yet followed by a successful load of the same kind
    // (the employee list, the figures, or a transaction reload after a write); empty when
    // none.
    QString lastLoadError() const { return m_loadFailures.lastText(); }
    bool hasLoadError() const { return !m_loadFailures.isEmpty(); }

    // ---- employees ----
    // The list, then the figures. Never fails; notifies when it starts and when it ends.
    QCoro::Task<void> fetchEmployees();
    QCoro::Task<void> addEmployee(Employee employee);
    QCoro::Task<void> updateEmployee(Employee employee);
    QCoro::Task<void> deleteEmployee(QString employeeId);

    // ---- figures ----
    // Reads every employee's attendance, then transactions, and replaces all figures at
    // once (reference day: Clock::today()). Never fails; notifies at the end.
    QCoro::Task<void> fetchTotalDues();

    // ---- transactions ----
    QCoro::Task<void> addEmployeeTransaction(EmployeeTransaction transaction);
    // Reads the employee's transactions and notifies (nothing is kept).
    QCoro::Task<void> fetchTransactions(QString employeeId);
    // The employee's transactions dated in that month (1 to 12) and year, in server order.
    QCoro::Task<QList<EmployeeTransaction>> fetchTransactionsForMonth(QString employeeId, int month, int year);
    QCoro::Task<void> updateEmployeeTransaction(EmployeeTransaction transaction);
    QCoro::Task<void> deleteEmployeeTransaction(QString transactionId, QString employeeId);

    // ---- attendance ----
    // Records an absent day with the given wage unless that day already has a record, then
    // recomputes the figures.
    QCoro::Task<void> recordAbsence(QString employeeId, QDateTime date, double dailyWage);
    // The employee's records of that month; kept as monthAttendance.
    QCoro::Task<QList<Attendance>> getAttendance(QString employeeId, int month, int year);
    // An update when monthAttendance holds a record of the same day, else a new record.
    QCoro::Task<void> saveAttendance(Attendance attendance);

signals:
    // Any change: loading started or ended, a list or the figures replaced, a failure kept
    // or cleared, transactions read, attendance saved.
    void changed();
    void employeesChanged();
    void figuresChanged();
    void monthAttendanceChanged();

private:
    // Runs a reload after a successful write; its failure is kept, not passed on.
    QCoro::Task<void> keepReloadFailure(QCoro::Task<void> reload);

    QList<Employee> m_employees;
    QHash<QString, StaffDues::Figures> m_figures;
    QHash<QString, double> m_unpaidWages;
    QList<Attendance> m_monthAttendance;
    // Kinds whose last load failed (employees, figures, transactions).
    LoadFailures m_loadFailures;
    int m_activeLoads = 0;
    // Overlapping calls: results are taken only from a call newer than the one that last
    // set them.
    quint64 m_listLoads = 0;
    quint64 m_listFrom = 0;
    quint64 m_figureRuns = 0;
    quint64 m_figuresFrom = 0;
    quint64 m_monthReads = 0;
    quint64 m_monthFrom = 0;
};
