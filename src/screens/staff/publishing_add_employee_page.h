#pragma once
// Screen "إضافة موظف جديد" / "تعديل بيانات موظف", opened on top of the staff list: name
// and job (required), phone and address, monthly salary (required) and hire date. Every
// employee saved here is a monthly employee of the publishing division. The screen closes
// itself after a successful save and tells the list through finished(true).
#include "models/employee_models.h"
#include "utils/record_id.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <optional>

class FormField;
class PublishingEmployeeProvider;
class QDateEdit;
class QPushButton;
class Spinner;

class PublishingAddEmployeePage : public ScreenFrame
{
    Q_OBJECT
public:
    // `employee`: the employee to edit, or none to add one.
    explicit PublishingAddEmployeePage(PublishingEmployeeProvider *staff,
                                       std::optional<Employee> employee = std::nullopt, QWidget *parent = nullptr);

    bool isEditing() const { return m_employee.has_value(); }
    bool isSaving() const { return m_saving; }
    // The employee the save would send now (a new one gets `newId`).
    Employee employeeToSave(const QString &newId) const;

    // Checks the fields and saves; does nothing while a save runs.
    QCoro::Task<void> save();

    FormField *nameField() const { return m_name; }
    FormField *jobField() const { return m_job; }
    FormField *addressField() const { return m_address; }
    FormField *salaryField() const { return m_salary; }
    QDateEdit *hireDateEdit() const { return m_hireDateEdit; }
    QDateTime hireDate() const { return m_hireDate; }
    QPushButton *saveButton() const { return m_save; }

signals:
    // The screen is leaving: true after a successful save.
    void finished(bool saved);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool checkFields();
    void leave(bool saved);
    void setSaving(bool saving);

    std::optional<Employee> m_employee;
    PublishingEmployeeProvider *m_store;
    QDateTime m_hireDate;
    bool m_saving = false;
    bool m_closed = false;
    PendingSave m_pending; // a new employee's id until the save succeeds
    FormField *m_name, *m_job, *m_phone, *m_address, *m_salary;
    QDateEdit *m_hireDateEdit;
    QPushButton *m_save;
    Spinner *m_spinner;
};
