#pragma once
// The two transaction dialogs of the staff screens. "إضافة معاملة" (the staff list): an
// employee, a type, an amount (or, for an absence, the tick "تأشير الغياب" and the amount
// charged for it), a description and a day. "تعديل معاملة" (the attendance screen): type,
// amount, description and day of one transaction. The screens save; the dialogs hold what
// was typed and check it.
#include "models/employee_models.h"
#include "widgets/app_dialog.h"

#include <QDateTime>
#include <optional>

class FormField;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

class AddTransactionDialog : public AppDialog
{
    Q_OBJECT
public:
    // `staff`: the monthly employees, at least one. `now`: the dialog's first date.
    AddTransactionDialog(QWidget *context, QList<Employee> staff, const QDateTime &now);

    const Employee &employee() const;
    QString type() const;
    bool isAbsence() const;
    // The date as chosen: `now` until a day is picked, then that day at midnight.
    QDateTime date() const { return m_date; }
    QString description() const;
    // The amount to save (the absence amount for an absence); 0 when not a number.
    double amount() const;
    // The id the transaction is created under: the same on every press of save, so that a
    // press after an unknown outcome cannot add it twice.
    const QString &transactionId() const { return m_newId; }

    // Shows under the fields why nothing can be saved; false then. True when the values
    // can be saved.
    bool check();

    QComboBox *employeeBox() const { return m_employee; }
    QComboBox *typeBox() const { return m_type; }
    QCheckBox *absenceTick() const { return m_absenceTick; }
    FormField *amountField() const { return m_amount; }
    FormField *absenceAmountField() const { return m_absenceAmount; }
    FormField *descriptionField() const { return m_description; }
    QDateEdit *dateEdit() const { return m_dateEdit; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void saveRequested();

private:
    void follow();

    QList<Employee> m_staff;
    QDateTime m_date;
    QString m_newId;
    QComboBox *m_employee;
    QComboBox *m_type;
    QCheckBox *m_absenceTick;
    FormField *m_absenceAmount;
    FormField *m_amount;
    FormField *m_description;
    QDateEdit *m_dateEdit;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

class EditTransactionDialog : public AppDialog
{
    Q_OBJECT
public:
    EditTransactionDialog(QWidget *context, EmployeeTransaction transaction);

    // The transaction as edited: its id, employee and division, the dialog's type, amount
    // and date, the description as typed.
    EmployeeTransaction transaction() const;
    // Shows why the amount cannot be saved; false then.
    bool check();

    QComboBox *typeBox() const { return m_type; }
    FormField *amountField() const { return m_amount; }
    FormField *descriptionField() const { return m_description; }
    QDateEdit *dateEdit() const { return m_dateEdit; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void saveRequested();

private:
    EmployeeTransaction m_transaction;
    // The exact amount until the field is edited, then what it reads as.
    double m_amountValue;
    QDateTime m_date;
    QComboBox *m_type;
    FormField *m_amount;
    FormField *m_description;
    QDateEdit *m_dateEdit;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
