/*
 * Turns the staff store's employees and figures into table rows and runs the actions started from
 * them. Store signals, the search text and the job filter all lead to showList(), which rebuilds
 * the rows, the count and the salary total. Actions run the other way: a button or dialog starts a
 * coroutine, which hands a named piece of work to ActionRunner or runRowWork(), and that work
 * calls the store or the printer. Screens opened from here report back through finished, after
 * which the store is asked to reload or recompute. The constructor has to build the filters and
 * the summary band before followStore(), because that calls showList() at once.
 */
#include "screens/staff/publishing_employee_list_page.h"

#include "domain/clock.h"
#include "domain/money.h"
#include "domain/permission_catalogue.h"
#include "domain/staff_rules.h"
#include "platform/print/print_service.h"
#include "providers/publishing_employee_provider.h"
#include "screens/staff/employee_transaction_dialogs.h"
#include "screens/staff/publishing_add_employee_page.h"
#include "screens/staff/publishing_employee_monthly_attendance_page.h"
#include "services/reports/staff_reports.h"
#include "tables/record_filter_proxy.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/choice_boxes.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString pounds(double amount)
{
    return StaffRules::wholePounds(amount) + QStringLiteral(" ج.م");
}

QString days(int count)
{
    return QString::number(count) + QStringLiteral(" يوم");
}

// Worked out from the salary and the figures on each call and not kept in the row, so the text,
// the sort key and the colour of the balance column agree.
double balanceOf(const StaffRow &r)
{
    return StaffDues::balance(r.employee.monthlySalary, r.figures);
}

// The order has to match the Column enum, because Name and Actions are used as column numbers for
// the chip, the clicks and the row buttons. There are eleven entries, from Name = 0 to Actions =
// 10; a column added here needs its enum value at the same place.
QList<RecordColumn<StaffRow>> staffColumns()
{
    // Makes a colour rule that ignores the row. The colour is captured by value, so the rule stays
    // valid after this function has returned.
    const auto fixed = [](Rgb colour) { return [colour](const StaffRow &) { return std::optional<Rgb>(colour); }; };
    return {
        {.title = QStringLiteral("الاسم"),
         .display = [](const StaffRow &r) { return r.employee.name; },
         .color = fixed(CellColour::indigo),
         .icon = [](const StaffRow &) { return QStringLiteral("external-link"); },
         .iconColor = CellColour::indigo,
         .toolTip = [](const StaffRow &) { return QStringLiteral("الحضور الشهري"); }},
        {.title = QStringLiteral("الوظيفة"), .display = [](const StaffRow &r) { return r.employee.job; }},
        {.title = QStringLiteral("الراتب الشهري"),
         .display =
             [](const StaffRow &r) {
                 // Not pounds(), because the suffix here also says "per month".
                 return StaffRules::wholePounds(r.employee.monthlySalary) + QStringLiteral(" ج.م/شهر");
             }},
        {.title = QStringLiteral("الحضور"),
         .display = [](const StaffRow &r) { return days(r.figures.presentDays); },
         .color = fixed(CellColour::green)},
        {.title = QStringLiteral("أيام الغياب"),
         .display = [](const StaffRow &r) { return days(r.figures.absentDays); },
         .color = fixed(CellColour::red)},
        {.title = QStringLiteral("غياب"),
         .display = [](const StaffRow &r) { return pounds(r.figures.absenceAmount); },
         .color = fixed(CellColour::red)},
        {.title = QStringLiteral("السلف"),
         .display = [](const StaffRow &r) { return pounds(r.figures.advances); },
         .color = fixed(CellColour::orange)},
        {.title = QStringLiteral("الخصم"),
         .display = [](const StaffRow &r) { return pounds(r.figures.deductions); },
         .color = fixed(CellColour::red)},
        {.title = QStringLiteral("الإضافي"),
         .display = [](const StaffRow &r) { return pounds(r.figures.overtime); },
         .color = fixed(CellColour::green)},
        {.title = QStringLiteral("الرصيد"),
         .display = [](const StaffRow &r) { return pounds(balanceOf(r)); },
         .sortKey = [](const StaffRow &r) { return QVariant(balanceOf(r)); },
         .color =
             [](const StaffRow &r) {
                 // Zero counts as not negative: a balance of -50 is red, while 0 and 50 are
                 // indigo.
                 return std::optional<Rgb>(balanceOf(r) < 0 ? CellColour::red : CellColour::indigo);
             }},
        {.title = QStringLiteral("الإجراءات")},
    };
}

// Store calls started without waiting; their failures are the store's to keep and show.
QCoro::Task<void> reload(QPointer<PublishingEmployeeProvider> store)
{
    // The guarded pointer becomes null when the store is destroyed, so a load started late, for
    // example from the timer in followStore(), then does nothing.
    if (store) co_await store->fetchEmployees();
}
QCoro::Task<void> recompute(QPointer<PublishingEmployeeProvider> store)
{
    if (store) co_await store->fetchTotalDues();
}

// The requests of the screen's actions, with their values copied into their own frames.
QCoro::Task<std::optional<QString>> sendTransaction(QPointer<PublishingEmployeeProvider> store, Employee employee,
                                                    EmployeeTransaction transaction, bool absence)
{
    if (!store) co_return std::nullopt;
    // The absent day first; it stays recorded when the charge then fails.
    if (absence) {
        // Awaited before the charge is even created: if recording the day throws, the exception
        // leaves this coroutine here and no charge is sent.
        QCoro::Task<void> day = store->recordAbsence(employee.id, transaction.date, employee.dailyWage);
        co_await std::move(day);
    }
    // Tested a second time because the store may have been destroyed while the absence was
    // awaited.
    if (!store) co_return std::nullopt;
    QCoro::Task<void> charge = store->addEmployeeTransaction(transaction);
    co_await std::move(charge);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> sendDeletion(QPointer<PublishingEmployeeProvider> store, QString employeeId)
{
    if (!store) co_return std::nullopt;
    QCoro::Task<void> request = store->deleteEmployee(employeeId);
    co_await std::move(request);
    co_return std::nullopt;
}

// The staff figures regrouped from one record per employee into one table per kind, each keyed by
// employee id, as generateEmployeesReport() takes them.
struct ReportFigures
{
    QHash<QString, int> absent, present;
    QHash<QString, double> advances, deductions, earnings, extras;
};

QCoro::Task<std::optional<QString>> printStaff(ReportFigures f, QList<Employee> employees)
{
    // The tables go in by position, and those of the same type can be swapped without a compile
    // error: absent is first, present comes last before the employees, and the four money tables
    // stand between them.
    QCoro::Task<QByteArray> report = StaffReports::generateEmployeesReport(f.absent, f.advances, f.deductions,
                                                                           f.earnings, f.extras, f.present, employees);
    const QByteArray bytes = co_await std::move(report);
    QCoro::Task<bool> job = PrintService::instance().printPdf(bytes, QStringLiteral("publishing_employees_report"));
    co_await std::move(job);
    co_return std::nullopt;
}

} // namespace

PublishingEmployeeListPage::PublishingEmployeeListPage(PublishingEmployeeProvider *staff, QWidget *parent)
    : ListScreen(QStringLiteral("شؤون العاملين"), Variant::Standard, parent), m_store(staff), m_model(staffColumns())
{
    setObjectName(QStringLiteral("PublishingEmployeeListPage"));
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا يوجد موظفين حالياً"));
    addButtons();
    addFilters();
    addSummaryBand();
    setUpRows();
    followStore();
}

// Print in the app bar; add an employee and add a movement in the bar.
void PublishingEmployeeListPage::addButtons()
{
    m_print = addPrintButton(QStringLiteral("طباعة التقرير"));
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });

    m_addEmployee = addButton({.text = QStringLiteral("إضافة موظف"),
                               .icon = QStringLiteral("user-plus"),
                               .permission = QString::fromLatin1(Permissions::viewEmployees),
                               .refusalLabel = QStringLiteral("إضافة موظف"),
                               .run = [this] { openEmployeeForm(); }});
    m_addTransaction =
        addButton({.text = QStringLiteral("إضافة معاملة"), .icon = QStringLiteral("plus"), .run = [this] {
                       showAddTransactionDialog();
                   }});
}

void PublishingEmployeeListPage::addFilters()
{
    // Search and job filter decide which rows the model holds: the empty text and the count
    // follow the visible rows.
    QLineEdit *search = filterBar()->addSearch(QStringLiteral("بحث..."));
    search->installEventFilter(this); // Escape empties it
    connect(filterBar(), &FilterBar::searchChanged, this, &PublishingEmployeeListPage::showList);
    // The choice starts without jobs of its own; showJobs() fills it on each refresh. The returned
    // index is kept because the bar reports a change by index, and jobBox() finds the box by it.
    m_jobChoice = filterBar()->addChoice(QStringLiteral("الوظيفة"), {}, QString::fromUtf16(StaffRules::allJobs));
    connect(filterBar(), &FilterBar::choiceChanged, this, [this](int index) {
        if (index == m_jobChoice) showList();
    });
}

void PublishingEmployeeListPage::addSummaryBand()
{
    // Summary band above everything: the visible rows and the salaries of all monthly staff.
    auto *band = new QFrame;
    band->setObjectName(QStringLiteral("StaffSummary"));
    band->setStyleSheet(QStringLiteral("#StaffSummary { background: white; border-radius: 10px; }"));
    auto *bandLayout = new QHBoxLayout(band);
    // Builds one column with the caption over the value and returns the value label, so that
    // showList() can write to it later. Both columns get the same stretch and share the width of
    // the band.
    const auto pair = [&](const QString &caption) {
        auto *captionLabel = new QLabel(caption);
        captionLabel->setFont(Theme::font(13));
        auto *value = new QLabel;
        value->setFont(Theme::font(18, true));
        value->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::primary)));
        auto *column = new QVBoxLayout;
        column->addWidget(captionLabel, 0, Qt::AlignCenter);
        column->addWidget(value, 0, Qt::AlignCenter);
        bandLayout->addLayout(column, 1);
        return value;
    };
    m_count = pair(QStringLiteral("عدد الموظفين"));
    m_salaryTotal = pair(QStringLiteral("إجمالي الرواتب"));
    // The cast is not checked at run time, so the body has to keep a QVBoxLayout. Inserting at 0
    // puts the band above what the layout holds already, and the layout gives the band, created
    // without a parent, its owner.
    static_cast<QVBoxLayout *>(body()->layout())->insertWidget(0, band);
}

// Edit and delete on each row; the name opens the employee's month.
void PublishingEmployeeListPage::setUpRows()
{
    // The row given to these functions is used directly as a row of m_model, without the proxy
    // mapping that the click handler below needs. The record is read when the button is used, so
    // it is the one the model holds at that moment.
    setRowActions(Actions, {
                               {.icon = QStringLiteral("pencil"),
                                .color = Theme::success,
                                .toolTip = QStringLiteral("تعديل"),
                                .role = ActionRole::Main,
                                .run = [this](int row) { openEmployeeForm(m_model.record(row).employee); }},
                               {.icon = QStringLiteral("trash-2"),
                                .color = Theme::error,
                                .toolTip = QStringLiteral("حذف"),
                                .role = ActionRole::Delete,
                                .run = [this](int row) { confirmDelete(m_model.record(row).employee); }},
                           });
    // The name is a chip (a person before it, "open" after it) that opens the employee's
    // month, by a click or by Enter on the name cell.
    table()->setItemDelegateForColumn(Name, new BadgeDelegate({.shape = BadgeDelegate::Shape::Chip,
                                                               .size = 28,
                                                               .leadingIcon = QStringLiteral("user")},
                                                              table()));
    // The index belongs to the proxy, whose order can differ from the model's, so its row is
    // mapped back before the record is read. If sorting puts model row 4 at the top, a click on
    // view row 0 has to open record 4.
    connect(table(), &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == Name) openAttendance(m_model.record(proxy()->sourceRow(index.row())).employee);
    });
}

// The store's signals, the list as it stands, then the first load.
void PublishingEmployeeListPage::followStore()
{
    QPointer<PublishingEmployeeProvider> store(m_store);
    // The base class gets three functions: whether a load is running, what the last load error
    // was, and how to start a load. They hold the guarded pointer, so a destroyed store counts as
    // idle and without an error.
    bindStore(
        m_store, [store] { return store && store->isLoading(); },
        [store] { return store ? store->lastLoadError() : QString(); }, [store] { reload(store); });
    // Both signals rebuild the whole list, because a row holds copies of the employee and of his
    // figures. Without the second connection, recomputed dues would not reach the table.
    connect(m_store, &PublishingEmployeeProvider::employeesChanged, this, &PublishingEmployeeListPage::showList);
    connect(m_store, &PublishingEmployeeProvider::figuresChanged, this, &PublishingEmployeeListPage::showList);
    showList();
    // The first load starts right after the screen is set up.
    QTimer::singleShot(0, this, [store] { reload(store); });
}

bool PublishingEmployeeListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = table()->currentIndex();
        // The key must come without modifiers and with the current cell in the name column;
        // otherwise it goes on to the base class. Returning true keeps the table from handling the
        // same key again.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && current.isValid() && current.column() == Name) {
            openAttendance(m_model.record(proxy()->sourceRow(current.row())).employee);
            return true;
        }
    }
    // Events of the search field, which got this filter in addFilters(), are passed on here too,
    // so their handling depends on this call.
    return ListScreen::eventFilter(watched, event);
}

QComboBox *PublishingEmployeeListPage::jobBox() const
{
    // The cast gives this const getter access to the filter bar without changing anything. The
    // lookup needs the index stored by addFilters(); until then m_jobChoice is -1.
    return const_cast<PublishingEmployeeListPage *>(this)->filterBar()->choiceBox(m_jobChoice);
}

void PublishingEmployeeListPage::showJobs()
{
    // The jobs are taken from the whole monthly staff and not from the rows shown, so choosing one
    // job does not remove the others from the box.
    ChoiceBoxes::refillTexts(jobBox(), StaffRules::jobChoices(StaffRules::monthlyStaff(m_store->employees())));
}

void PublishingEmployeeListPage::showList()
{
    // This comes first because the refill may change the entries of the box, and the job to filter
    // by is read from it below.
    showJobs();
    const QList<Employee> staff = StaffRules::monthlyStaff(m_store->employees());
    const QString search = filterBar()->searchText();
    const QString job = jobBox()->currentText();
    QList<StaffRow> rows;
    for (const Employee &e : staff)
        if (StaffRules::listed(e, search, job)) rows.append({e, m_store->figuresOf(e.id)});
    m_model.setRecords(std::move(rows));
    // The count follows the filters and the total below does not: with 3 of 10 employees listed,
    // the band shows 3 beside the salaries of all 10.
    m_count->setText(QString::number(m_model.rowCount()));
    m_salaryTotal->setText(pounds(StaffRules::salaryTotal(staff)));
}

void PublishingEmployeeListPage::openEmployeeForm(const std::optional<Employee> &employee)
{
    // Looked up before the form is created, so without a navigator there is no form left over to
    // delete.
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    auto *form = new PublishingAddEmployeePage(m_store, employee);
    const bool adding = !employee;
    QPointer<PublishingEmployeeProvider> store(m_store);
    // Only a new employee causes a reload from here; after an edit the list follows the store's
    // signals. The screen is the connection's context, so the connection ends with it, and the
    // store is guarded separately.
    connect(form, &PublishingAddEmployeePage::finished, this, [store, adding](bool saved) {
        if (saved && adding) reload(store);
    });
    navigator->push(form);
}

void PublishingEmployeeListPage::openAttendance(const Employee &employee)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    auto *page = new PublishingEmployeeMonthlyAttendancePage(m_store, employee);
    QPointer<PublishingEmployeeProvider> store(m_store);
    // This finished carries no result, so the dues are recomputed each time the month screen
    // reports that it is leaving, also when nothing was changed there.
    connect(page, &PublishingEmployeeMonthlyAttendancePage::finished, this, [store] { recompute(store); });
    navigator->push(page);
}

void PublishingEmployeeListPage::showAddTransactionDialog()
{
    // Taken from the store and not from the rows shown, so an employee hidden by the search or the
    // job filter can still be chosen.
    const QList<Employee> staff = StaffRules::monthlyStaff(m_store->employees());
    if (staff.isEmpty()) {
        SnackBar::show(this, QStringLiteral("لا يوجد موظفين دائمين لإضافة معاملة لهم"), SnackBar::Kind::Info, 4000);
        return;
    }
    auto *dialog = new AddTransactionDialog(this, staff, Clock::now());
    // The dialog deletes itself when it closes, so whatever outlasts it has to hold it through a
    // QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_transactionDialog = dialog;
    // The raw pointer is valid here because the dialog itself is sending the signal.
    // saveTransaction() takes it as a QPointer, since the dialog may be gone once the save has
    // been awaited.
    connect(dialog, &AddTransactionDialog::saveRequested, this, [this, dialog] { saveTransaction(dialog); });
    dialog->open();
}

QCoro::Task<void> PublishingEmployeeListPage::saveTransaction(QPointer<AddTransactionDialog> dialog)
{
    if (!dialog || !dialog->check()) co_return;
    QPointer<PublishingEmployeeListPage> self(this);
    QPointer<PublishingEmployeeProvider> store(m_store);
    // The fields are read before the first await, so the request and the message shown afterwards
    // describe the same values.
    const Employee employee = dialog->employee();
    const bool absence = dialog->isAbsence();
    EmployeeTransaction t;
    t.id = dialog->transactionId();
    t.employeeId = employee.id;
    t.type = dialog->type();
    t.amount = dialog->amount();
    t.date = dialog->date();
    // An absence gets this fixed description; text from the dialog is used for the other types.
    t.description = absence ? QStringLiteral("خصم غياب") : dialog->description();
    t.division = PublishingEmployeeProvider::division();
    const QString done = absence ? QStringLiteral("تم تسجيل يوم غياب لـ ") + employee.name + QStringLiteral(" وخصم ")
                                       + StaffRules::wholePounds(t.amount) + QStringLiteral(" ج.م")
                                 : QStringLiteral("تمت إضافة ") + t.type + QStringLiteral(" بقيمة ")
                                       + Money::shortest(t.amount) + QStringLiteral(" ج.م لـ ") + employee.name;
    ActionRunner::Options options{.triggers = {dialog->saveButton(), dialog->cancelButton()},
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    // The work and the run are named: no temporary lives across the suspension.
    ActionRunner::Work work = [store, employee, absence, t] { return sendTransaction(store, employee, t, absence); };
    QCoro::Task<ActionRunner::Outcome> running = ActionRunner::run(this, std::move(options), std::move(work));
    const ActionRunner::Outcome outcome = co_await std::move(running);
    // After the await the screen and the dialog may both be gone, so the guards are tested before
    // a member is touched. When the save did not succeed, the dialog stays open with its values
    // for another try.
    if (outcome != ActionRunner::Outcome::Done || !self || !dialog || !dialog->isVisible()) co_return;
    dialog->accept();
    recompute(store);
    SnackBar::success(this, done);
}

// The employee is taken by value, because the model's record he comes from may be replaced while
// the question is open.
QCoro::Task<void> PublishingEmployeeListPage::confirmDelete(Employee employee)
{
    QPointer<PublishingEmployeeListPage> self(this);
    const QString question = QStringLiteral("هل أنت متأكد من حذف الموظف \"") + employee.name + QStringLiteral("\"؟");
    QCoro::Task<bool> asking = ConfirmDialog::ask(this, QStringLiteral("حذف موظف"), question, QStringLiteral("حذف"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    // The row is looked up again by id, because a store signal may have rebuilt the list during
    // the question. An employee at row 5 when the button was pressed may now be at row 4, and the
    // old number would mean someone else.
    int row = -1;
    for (int i = 0; i < m_model.rowCount(); ++i)
        if (m_model.record(i).employee.id == employee.id) row = i;
    if (row < 0) co_return; // the list was read again without it meanwhile
    QPointer<PublishingEmployeeProvider> store(m_store);
    const QString id = employee.id;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    ActionRunner::Work work = [store, id] { return sendDeletion(store, id); };
    QCoro::Task<ActionRunner::Outcome> running = runRowWork(row, std::move(options), std::move(work));
    // The outcome is not needed here: the rows change only in showList(), which runs on the
    // store's signals.
    co_await std::move(running);
}

QCoro::Task<void> PublishingEmployeeListPage::printReport()
{
    // Every employee the store holds, of every type, whatever the filters.
    const QList<Employee> employees = m_store->employees();
    ReportFigures figures;
    for (const Employee &e : employees) {
        const StaffDues::Figures f = m_store->figuresOf(e.id);
        // Each table gets an entry for each employee, zeros included, so a lookup by id finds a
        // value for anyone in the list.
        figures.absent.insert(e.id, f.absentDays);
        figures.present.insert(e.id, f.presentDays);
        figures.advances.insert(e.id, f.advances);
        figures.deductions.insert(e.id, f.deductions);
        figures.extras.insert(e.id, f.overtime);
        // For staff paid by the day: the unpaid wages only, since the overtime and the
        // deductions are in the extras, deductions and advances already.
        figures.earnings.insert(e.id, m_store->getEmployeeUnpaidWages(e.id));
    }
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    // The work holds copies of the figures and the employees, so the report shows the state at the
    // click even when the store changes while it is being made.
    ActionRunner::Work work = [figures, employees] { return printStaff(figures, employees); };
    QCoro::Task<ActionRunner::Outcome> running = ActionRunner::run(this, std::move(options), std::move(work));
    co_await std::move(running);
}
