#pragma once
// Screen "شؤون العاملين" (opened from the side menu): the monthly staff of the publishing
// division with their figures from the staff store, searchable by name or phone and
// filtered by job; employees added, edited and deleted; transactions and absences recorded
// in "إضافة معاملة"; an employee's month opened from his name; the staff report printed.
#include "domain/staff_dues.h"
#include "models/employee_models.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"

#include <QCoroTask>
#include <QPointer>

#include "screens/staff/employee_transaction_dialogs.h"
class PublishingEmployeeProvider;
class QComboBox;
class QLabel;
class QToolButton;

// One row of the list: the employee and his figures as the store last computed them.
struct StaffRow
{
    Employee employee;
    StaffDues::Figures figures;
    bool operator==(const StaffRow &other) const { return employee.id == other.employee.id; }
};

class PublishingEmployeeListPage : public ListScreen
{
    Q_OBJECT
public:
    enum Column {
        Name,
        Job,
        Salary,
        Present,
        AbsentDays,
        AbsenceAmount,
        Advances,
        Deductions,
        Overtime,
        Balance,
        Actions
    };

    explicit PublishingEmployeeListPage(PublishingEmployeeProvider *staff, QWidget *parent = nullptr);

    // The rows shown, in the store's order.
    const QList<StaffRow> &rows() const { return m_model.records(); }
    QLabel *countLabel() const { return m_count; }
    QLabel *salaryTotalLabel() const { return m_salaryTotal; }
    QPushButton *addEmployeeButton() const { return m_addEmployee; }
    QPushButton *addTransactionButton() const { return m_addTransaction; }
    QToolButton *printButton() const { return m_print; }
    QComboBox *jobBox() const;

    // The form over this screen, to add (none) or edit an employee.
    void openEmployeeForm(const std::optional<Employee> &employee = std::nullopt);
    // The employee's month over this screen.
    void openAttendance(const Employee &employee);
    void showAddTransactionDialog();
    QCoro::Task<void> confirmDelete(Employee employee);
    QCoro::Task<void> printReport();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addButtons();
    void addFilters();
    void addSummaryBand();
    void setUpRows();
    void followStore();
    void showList();
    void showJobs();
    QCoro::Task<void> saveTransaction(QPointer<AddTransactionDialog> dialog);

    PublishingEmployeeProvider *m_store;
    RecordTableModel<StaffRow> m_model;
    QLabel *m_count = nullptr;
    QLabel *m_salaryTotal = nullptr;
    QPushButton *m_addEmployee = nullptr;
    QPushButton *m_addTransaction = nullptr;
    QToolButton *m_print = nullptr;
    int m_jobChoice = -1;
    QPointer<AddTransactionDialog> m_transactionDialog;
};
