/*
 * Two dialogs collect a staff transaction, one for a new entry and one for an existing entry.
 * Neither saves or closes itself on save: the button emits saveRequested(), and the receiver is
 * expected to call check() and then read the values. When adding, the chosen type decides through
 * follow() which fields are visible, and amount() and check() use the same test so that they read
 * the field the user sees. When editing, the original transaction is kept and the edited values
 * are laid over a copy of it. In both, the date is held apart from the date box so that its time
 * of day survives until another day is picked.
 */
#include "screens/staff/employee_transaction_dialogs.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/staff_rules.h"
#include "utils/record_id.h"
#include "widgets/kit/day_field.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/number_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kAmountError = QStringLiteral("أدخل مبلغاً أكبر من صفر");
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// Has no parent; the callers hand it to a FormField.
QLineEdit *amountEdit()
{
    auto *edit = new QLineEdit;
    NumberInput::amount(edit);
    return edit;
}
} // namespace

// ---- add ----

AddTransactionDialog::AddTransactionDialog(QWidget *context, QList<Employee> staff, const QDateTime &now)
    : AppDialog(context), m_staff(std::move(staff)), m_date(now), m_newId(newRecordId())
{
    setObjectName(QStringLiteral("AddTransactionDialog"));
    setHeading(QStringLiteral("إضافة معاملة"));
    setMinimumWidth(420);

    m_employee = new QComboBox;
    // Entries are added in list order with nothing skipped, so a box index is also an index into
    // m_staff. employee() depends on that.
    for (const Employee &e : std::as_const(m_staff))
        m_employee->addItem(e.name);
    contentLayout()->addWidget(new FormField(QStringLiteral("الموظف"), m_employee, this));

    m_type = new QComboBox;
    m_type->addItems(StaffRules::transactionTypes());
    contentLayout()->addWidget(new FormField(QStringLiteral("نوع المعاملة"), m_type, this));

    m_absenceTick = new QCheckBox(QStringLiteral("تأشير الغياب"), this);
    contentLayout()->addWidget(m_absenceTick);
    m_absenceAmount = new FormField(QStringLiteral("المبلغ الذي سيتم خصمه مقابل الغياب (ج.م)"), amountEdit(), this);
    contentLayout()->addWidget(m_absenceAmount);
    m_amount = new FormField(QStringLiteral("المبلغ (ج.م)"), amountEdit(), this);
    contentLayout()->addWidget(m_amount);
    m_description = FormField::line(QStringLiteral("البيان (اختياري)"), this);
    contentLayout()->addWidget(m_description);
    m_dateEdit = dayBox(now.date(), kDateFormat, DayRange::filters(), nullptr);
    contentLayout()->addWidget(new FormField(QStringLiteral("التاريخ"), m_dateEdit, this));
    // Connected after the box has its first day, so filling it does not replace the time in
    // m_date. Picking another day and then the first one again gives midnight, not the original
    // time.
    connect(m_dateEdit, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_date = day.startOfDay(); });

    m_cancel = addAction(QStringLiteral("إلغاء"));
    m_save = addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &AddTransactionDialog::saveRequested);
    connect(m_type, &QComboBox::currentIndexChanged, this, &AddTransactionDialog::follow);
    // Ticking or unticking removes the red colour that check() may have set, then shows or hides
    // the absence amount.
    connect(m_absenceTick, &QCheckBox::toggled, this, [this] {
        m_absenceTick->setStyleSheet(QString());
        follow();
    });
    // The type box got its first entry before its signal was connected, so the matching fields
    // have to be set up by hand once.
    follow();
    m_employee->setFocus();
}

// For an absence the tick shows, and its amount appears once it is ticked; other types show the
// plain amount alone. Hidden fields keep their text, so switching type and back loses nothing. The
// dialog is resized last, to fit what is now visible.
void AddTransactionDialog::follow()
{
    const bool absence = isAbsence();
    m_absenceTick->setVisible(absence);
    m_absenceAmount->setVisible(absence && m_absenceTick->isChecked());
    m_amount->setVisible(!absence);
    adjustSize();
}

const Employee &AddTransactionDialog::employee() const
{
    // An index of -1, meaning no selection, is raised to 0. The list must not be empty, since
    // there would be no element to return; check() refuses that case first.
    return m_staff.at(qBound(0, m_employee->currentIndex(), int(m_staff.size()) - 1));
}

QString AddTransactionDialog::type() const
{
    return m_type->currentText();
}

bool AddTransactionDialog::isAbsence() const
{
    // Compares the text shown in the box, so the entries from transactionTypes() must stay exactly
    // as stored and cannot be reworded for display.
    return type() == QStringView(StaffDues::absenceType);
}

QString AddTransactionDialog::description() const
{
    return m_description->lineEdit()->text();
}

double AddTransactionDialog::amount() const
{
    return StaffRules::typedAmount((isAbsence() ? m_absenceAmount : m_amount)->lineEdit()->text());
}

bool AddTransactionDialog::check()
{
    if (m_staff.isEmpty() || m_employee->currentIndex() < 0) return false;
    // Tested before the amount because the absence amount is hidden until the tick is set, and an
    // error placed there would not be seen.
    if (isAbsence() && !m_absenceTick->isChecked()) {
        m_absenceTick->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::error)));
        m_absenceTick->setFocus();
        return false;
    }
    // Text that is no number reads as 0, so it ends up with the same message as a zero or negative
    // amount.
    if (amount() <= 0) {
        FormField *field = isAbsence() ? m_absenceAmount : m_amount;
        field->setError(kAmountError);
        field->setFocus();
        return false;
    }
    return true;
}

// ---- edit ----

EditTransactionDialog::EditTransactionDialog(QWidget *context, EmployeeTransaction transaction)
    : AppDialog(context), m_transaction(std::move(transaction)), m_amountValue(m_transaction.amount),
      m_date(m_transaction.date)
{
    setObjectName(QStringLiteral("EditTransactionDialog"));
    setHeading(QStringLiteral("تعديل معاملة"));
    setMinimumWidth(420);

    m_type = new QComboBox;
    m_type->addItems(StaffRules::transactionTypes());
    // findText() gives -1 when the stored type is not among the offered ones.
    const int typeIndex = m_type->findText(m_transaction.type);
    if (typeIndex >= 0) {
        m_type->setCurrentIndex(typeIndex);
    } else {
        // A type the dialog does not offer stays as it is unless another is chosen.
        m_type->addItem(m_transaction.type);
        m_type->setCurrentIndex(m_type->count() - 1);
    }
    contentLayout()->addWidget(new FormField(QStringLiteral("نوع المعاملة"), m_type, this));

    // Shown without decimals, while m_amountValue keeps the stored figure: a stored 150.75 is
    // still saved as 150.75 if the field is left alone.
    QLineEdit *amount = amountEdit();
    // A field to type in: the plain form, which reads back as typed.
    amount->setText(Money::fixed(m_transaction.amount, 0));
    m_amount = new FormField(QStringLiteral("المبلغ (ج.م)"), amount, this);
    contentLayout()->addWidget(m_amount);
    // textEdited is sent for the user's typing and not for setText(), so filling the field cannot
    // overwrite the exact amount with the shortened one.
    connect(amount, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_amountValue = StaffRules::typedAmount(text); });

    m_description = FormField::line(QStringLiteral("البيان (اختياري)"), this);
    m_description->lineEdit()->setText(m_transaction.description);
    contentLayout()->addWidget(m_description);

    m_dateEdit = dayBox(m_transaction.date.date(), kDateFormat, DayRange::filters(), nullptr);
    contentLayout()->addWidget(new FormField(QStringLiteral("التاريخ"), m_dateEdit, this));
    connect(m_dateEdit, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_date = day.startOfDay(); });

    m_cancel = addAction(QStringLiteral("إلغاء"));
    m_save = addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &EditTransactionDialog::saveRequested);
    m_type->setFocus();
}

EmployeeTransaction EditTransactionDialog::transaction() const
{
    // Starting from a copy keeps the fields this dialog does not show, such as the id, as they
    // were.
    EmployeeTransaction t = m_transaction;
    t.type = m_type->currentText();
    t.amount = m_amountValue;
    t.date = m_date;
    t.description = m_description->lineEdit()->text();
    return t;
}

bool EditTransactionDialog::check()
{
    // Judges the held value, not the text, so an untouched field passes or fails on the stored
    // amount.
    if (m_amountValue > 0) return true;
    m_amount->setError(kAmountError);
    m_amount->setFocus();
    return false;
}
