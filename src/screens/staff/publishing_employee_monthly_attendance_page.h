#pragma once
// One employee's month, opened from the staff list: a tick per day in three tables (days 1
// to 10, 11 to 20, 21 to the end), the month's present and absent days, and the month's
// transactions with edit and delete; the chevrons step through the months and the print
// button prints the employee's month statement.
//
// A click on a day saves it present (a day without a record) or flips its record, then
// reads the month again; the day tables take no clicks until that has finished. A toggled
// record keeps its own daily wage.
#include "domain/staff_dues.h"
#include "models/employee_models.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"
#include "widgets/kit/newest_load.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>

class AttendanceDaysModel;
#include "screens/staff/employee_transaction_dialogs.h"
class PublishingEmployeeProvider;
class QLabel;
class QTableView;
class QToolButton;

class PublishingEmployeeMonthlyAttendancePage : public ListScreen
{
    Q_OBJECT
public:
    enum Column { Date, Type, Description, Amount, Actions };

    PublishingEmployeeMonthlyAttendancePage(PublishingEmployeeProvider *staff, Employee employee,
                                            QWidget *parent = nullptr);

    const Employee &employee() const { return m_employee; }
    StaffDues::Month shownMonth() const { return m_month; }
    const QList<Attendance> &attendance() const { return m_attendance; }
    const QList<EmployeeTransaction> &transactions() const { return m_transactions.records(); }
    bool isMonthLoading() const { return m_load.isRunning(); }

    // Loads the shown month (the latest load wins; an older one that ends later is dropped).
    QCoro::Task<void> fetchData();
    void showNextMonth();
    void showPreviousMonth();
    // Saves the day present, or flips its record, then reloads the month.
    QCoro::Task<void> toggleAttendance(int day);
    QCoro::Task<void> printReport();
    QCoro::Task<void> confirmDelete(EmployeeTransaction transaction);
    void showEditDialog(const EmployeeTransaction &transaction);

    QTableView *dayTable(int index) const { return m_dayTables.value(index); }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *monthLabel() const { return m_monthLabel; }
    QToolButton *printButton() const { return m_print; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *previousButton() const { return m_previous; }

signals:
    // The screen is leaving (the back arrow or Escape).
    void finished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showMonth();
    void showDays();
    void setDaysBusy(bool busy);
    QCoro::Task<void> saveEdit(QPointer<EditTransactionDialog> dialog);
    void leave();

    Employee m_employee;
    PublishingEmployeeProvider *m_store;
    StaffDues::Month m_month;
    QList<Attendance> m_attendance;
    RecordTableModel<EmployeeTransaction> m_transactions;
    QList<AttendanceDaysModel *> m_dayModels;
    QList<QTableView *> m_dayTables;
    QLabel *m_summary = nullptr;
    QLabel *m_monthLabel = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_previous = nullptr;
    QPointer<EditTransactionDialog> m_editDialog;
    bool m_daysBusy = false;
    // The id of a day's new record from its first click until one is saved, so that a click
    // after an unknown outcome does not record the day twice.
    QHash<QDate, QString> m_newDayIds;
    bool m_left = false;
    NewestLoad m_load{this};
};
