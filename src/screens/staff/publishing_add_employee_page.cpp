/*
 * A form that adds a monthly employee or, when given one, edits it. save() checks the fields,
 * builds an Employee from them and sends it through ActionRunner to the provider, with m_saving
 * blocking a second save in the meantime. The page closes through leave(), which reports by
 * finished() whether something was saved. A run that does not end as Done leaves the form open
 * with what was typed. Saving is a coroutine the page may not outlive, so it works on copies and a
 * guarded pointer until it has checked that the page is still there.
 */
#include "screens/staff/publishing_add_employee_page.h"

#include "domain/clock.h"
#include "domain/money.h"
#include "domain/staff_rules.h"
#include "providers/publishing_employee_provider.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/day_field.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/number_input.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kRequired = QStringLiteral("هذا الحقل مطلوب");

// An orange bar and a caption over a section of the form.
QWidget *sectionTitle(const QString &caption)
{
    auto *title = new QWidget;
    auto *layout = new QHBoxLayout(title);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *bar = new QFrame;
    // The 2 pixel radius in the style is half the 4 pixel width, which rounds the ends of the bar
    // fully.
    bar->setFixedSize(4, 22);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(Palette::css(Palette::brandOrange)));
    auto *label = new QLabel(caption);
    label->setFont(Theme::font(15, true));
    layout->addWidget(bar);
    layout->addWidget(label, 1);
    return title;
}

// The store call of a save, with its values copied into its own frame.
QCoro::Task<std::optional<QString>> sendEmployee(QPointer<PublishingEmployeeProvider> store, Employee employee,
                                                 bool editing)
{
    // The provider is held by a guarded pointer, so if it is gone by the time the work starts, no
    // call is made.
    if (!store) co_return std::nullopt;
    if (editing) {
        // The employee lives in this coroutine's frame until the request ends, so it stays valid
        // even if the store call refers to it. Exceptions are not caught here and reach whoever
        // awaits this task.
        QCoro::Task<void> request = store->updateEmployee(employee);
        co_await std::move(request);
    } else {
        QCoro::Task<void> request = store->addEmployee(employee);
        co_await std::move(request);
    }
    co_return std::nullopt;
}

FormField *textField(const QString &label, const QString &icon, const QString &value)
{
    auto *edit = new QLineEdit(value);
    // The leading side follows the layout direction: the icon sits on the right in a right-to-left
    // window.
    edit->addAction(Theme::icon(icon, Theme::brandOrange, 20), QLineEdit::LeadingPosition);
    return new FormField(label, edit);
}
} // namespace

// The base class is initialised first, so the title can still read the parameter before it is
// moved into m_employee. m_hireDate then reads m_employee, which must therefore stay declared
// before it in the class.
PublishingAddEmployeePage::PublishingAddEmployeePage(PublishingEmployeeProvider *staff,
                                                     std::optional<Employee> employee, QWidget *parent)
    : ScreenFrame(employee ? QStringLiteral("تعديل بيانات موظف") : QStringLiteral("إضافة موظف جديد"), Variant::Standard,
                  parent),
      m_employee(std::move(employee)), m_store(staff), m_hireDate(m_employee ? m_employee->hireDate : Clock::now())
{
    setObjectName(QStringLiteral("PublishingAddEmployeePage"));
    BackButton::replaceMenuButton(this, [this] { leave(false); });

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("EmployeeFormCard"));
    card->setStyleSheet(QStringLiteral("#EmployeeFormCard { background: white; border-radius: 12px; }"));
    auto *form = new QGridLayout(card);
    form->setContentsMargins(24, 16, 24, 24);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);

    // For a new employee this is a default Employee, which leaves the text fields with its default
    // values.
    const Employee start = m_employee.value_or(Employee{});
    m_name = textField(QStringLiteral("الاسم الكامل"), QStringLiteral("user"), start.name);
    m_job = textField(QStringLiteral("الوظيفة"), QStringLiteral("briefcase"), start.job);
    m_phone = textField(QStringLiteral("رقم الهاتف"), QStringLiteral("phone"), start.phone);
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_address = textField(QStringLiteral("العنوان"), QStringLiteral("map-pin"), start.address);
    // A new employee starts with "0", which counts as filled in and as a number, so a salary left
    // alone passes checkFields() and is saved as 0.
    m_salary = textField(QStringLiteral("الراتب الشهري (ج.م)"), QStringLiteral("banknote"),
                         m_employee ? Money::shortest(start.monthlySalary) : QStringLiteral("0"));
    NumberInput::amount(m_salary->lineEdit());
    // A stored day outside the picker's range shows the nearest bound; the stored date is
    // saved unchanged unless another day is picked.
    m_hireDateEdit = dayBox(m_hireDate.date(), QStringLiteral("yyyy/M/d"), DayRange::filters(), nullptr);
    // Connected after the box is filled, so a day moved to a bound during construction does not
    // reach m_hireDate.
    connect(m_hireDateEdit, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_hireDate = day.startOfDay(); });
    auto *hireDate = new FormField(QStringLiteral("تاريخ التعيين"), m_hireDateEdit);

    form->addWidget(sectionTitle(QStringLiteral("المعلومات الأساسية")), 0, 0, 1, 2);
    form->addWidget(m_name, 1, 0);
    form->addWidget(m_job, 1, 1);
    form->addWidget(sectionTitle(QStringLiteral("معلومات الاتصال")), 2, 0, 1, 2);
    form->addWidget(m_phone, 3, 0, 1, 2);
    form->addWidget(m_address, 4, 0, 1, 2);
    form->addWidget(sectionTitle(QStringLiteral("البيانات المالية والتعيين")), 5, 0, 1, 2);
    form->addWidget(m_salary, 6, 0);
    form->addWidget(hireDate, 6, 1);

    m_save = new QPushButton(isEditing() ? QStringLiteral("تحديث البيانات") : QStringLiteral("حفظ الموظف"));
    m_save->setProperty("kind", QStringLiteral("primary"));
    m_save->setMinimumHeight(44);
    // A child of the button, so it is drawn over it and its position is relative to the button's
    // own corner.
    m_spinner = new Spinner(m_save, 20, Theme::white);
    m_spinner->hide();
    form->addWidget(m_save, 7, 0, 1, 2);
    // Clicks and the Enter key share save(). Disabling the button does not stop Enter in a field,
    // which is why save() tests m_saving itself.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Enter in any field saves.
    for (FormField *field : {m_name, m_job, m_phone, m_address, m_salary})
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] { save(); });

    // Set after the fields have been placed in the card, because Qt needs both widgets of a pair
    // to be in the same window.
    setTabOrder(m_name->lineEdit(), m_job->lineEdit());
    setTabOrder(m_job->lineEdit(), m_phone->lineEdit());
    setTabOrder(m_phone->lineEdit(), m_address->lineEdit());
    setTabOrder(m_address->lineEdit(), m_salary->lineEdit());
    setTabOrder(m_salary->lineEdit(), m_hireDateEdit);
    setTabOrder(m_hireDateEdit, m_save);

    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(24, 24, 24, 24);
    holderLayout->addWidget(card);
    holderLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(holder);
    setBody(scroll);
}

void PublishingAddEmployeePage::showEvent(QShowEvent *event)
{
    ScreenFrame::showEvent(event);
    // Focus is set once the show event has been dealt with, and again each time the page is shown.
    // The line edit is the timer's context, so the call is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, m_name->lineEdit(), [edit = m_name->lineEdit()] { edit->setFocus(); });
}

void PublishingAddEmployeePage::keyPressEvent(QKeyEvent *event)
{
    // With the drawer open, Escape is left to the base class, so that it does not close the form
    // underneath.
    if (event->key() == Qt::Key_Escape && !isDrawerOpen()) {
        leave(false);
        return;
    }
    ScreenFrame::keyPressEvent(event);
}

// Builds a fresh Employee instead of changing the stored one. A field added to Employee has to be
// filled in here as well, or editing would save its default. The given id is used for a new
// employee alone; an edit keeps the stored id.
Employee PublishingAddEmployeePage::employeeToSave(const QString &newId) const
{
    Employee e;
    e.id = m_employee ? m_employee->id : newId;
    e.name = m_name->lineEdit()->text().trimmed();
    e.job = m_job->lineEdit()->text().trimmed();
    e.phone = m_phone->lineEdit()->text().trimmed();
    e.address = m_address->lineEdit()->text().trimmed();
    // Taken from m_hireDate and not from the box, which may show a bound instead of the stored
    // day.
    e.hireDate = m_hireDate;
    e.dailyWage = 0;
    e.monthlySalary = StaffRules::typedAmount(m_salary->lineEdit()->text());
    e.type = QString::fromUtf16(StaffRules::monthlyType);
    e.division = PublishingEmployeeProvider::division();
    return e;
}

// Marks all failing fields in one pass and focuses the first of them. With an empty name and the
// salary "2500,5", both get an error and the name gets the focus. Phone and address may stay
// empty.
bool PublishingAddEmployeePage::checkFields()
{
    FormField *first = nullptr;
    for (FormField *field : {m_name, m_job, m_salary}) {
        if (!field->lineEdit()->text().trimmed().isEmpty()) continue;
        field->setError(kRequired);
        if (!first) first = field;
    }
    // A salary that is no number is named, not saved as 0: "2500,5" would lose the salary.
    const QString salary = m_salary->lineEdit()->text().trimmed();
    bool number = false;
    salary.toDouble(&number);
    // An empty salary already has the required-field error, which this test keeps from being
    // replaced.
    if (!salary.isEmpty() && !number) {
        m_salary->setError(QStringLiteral("الراتب يجب أن يكون رقماً"));
        if (!first) first = m_salary;
    }
    if (first) first->lineEdit()->setFocus();
    return !first;
}

// Entered from save() and from the runner's busy callback, so calling it twice with the same value
// must stay harmless.
void PublishingAddEmployeePage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    if (saving) {
        m_save->setText(QString());
        // Centred from the button's current size, so it is worked out at each start and not in the
        // constructor. A 600 by 44 button with a 20 by 20 spinner gives x = 290 and y = 12.
        m_spinner->move((m_save->width() - m_spinner->width()) / 2, (m_save->height() - m_spinner->height()) / 2);
        m_spinner->show();
    } else {
        m_save->setText(isEditing() ? QStringLiteral("تحديث البيانات") : QStringLiteral("حفظ الموظف"));
        m_spinner->hide();
    }
}

QCoro::Task<void> PublishingAddEmployeePage::save()
{
    if (m_saving || !checkFields()) co_return;
    QPointer<PublishingAddEmployeePage> self(this);
    // The form is read before the first suspension, so typing during the save does not change what
    // is sent.
    const Employee employee = employeeToSave(m_pending.id());
    const bool editing = isEditing();
    QPointer<PublishingEmployeeProvider> store(m_store);
    // Set before the runner starts, so a second Enter is already turned away. save() does not undo
    // it; the busy callback below does that.
    setSaving(true);
    ActionRunner::Options options{.busy =
                                      [self](bool busy) {
                                          if (self) self->setSaving(busy);
                                      },
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    // The work and the run are named: no temporary lives across the suspension.
    ActionRunner::Work work = [store, employee, editing] { return sendEmployee(store, employee, editing); };
    QCoro::Task<ActionRunner::Outcome> running = ActionRunner::run(this, std::move(options), std::move(work));
    const ActionRunner::Outcome outcome = co_await std::move(running);
    // The page may have been destroyed during the save, so no member is used before this test.
    if (!self) co_return;
    if (outcome == ActionRunner::Outcome::Done) {
        // Reached on success alone, so a failed attempt does not mark the pending id as saved.
        m_pending.saved();
        // The form closes: the notice belongs to the list it returns to.
        Navigator *navigator = Navigator::of(this);
        // The navigator and the window are looked up before leave(), because afterwards the page
        // may no longer belong to either.
        QWidget *window = this->window();
        leave(true);
        QWidget *below = navigator ? navigator->current() : nullptr;
        // The notice goes to the screen now on top. If there is no navigator, or this page is
        // still the current one, it goes to the window instead.
        SnackBar::success(below && below != this ? below : window,
                          editing ? QStringLiteral("تم تحديث بيانات الموظف") : QStringLiteral("تم إضافة الموظف بنجاح"));
    }
}

void PublishingAddEmployeePage::leave(bool saved)
{
    // Back, Escape and a finished save can each lead here; the flag makes finished() go out once
    // and the page pop once.
    if (m_closed) return;
    m_closed = true;
    // Sent while the page is still in the navigator. The next line uses the page again, so a slot
    // must not delete it directly.
    emit finished(saved);
    // Pops only when this page is on top; otherwise pop() would take away a screen opened above
    // it.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->current() == this) navigator->pop();
}
