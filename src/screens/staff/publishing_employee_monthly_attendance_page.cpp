/*
 * Loads one employee's month and shows it as three tables of day ticks, a summary line and a list
 * of transactions. m_month decides what is read: changing it renames the page at once and starts
 * fetchData(), where a newer load replaces an older one. A tick, an edit or a deletion is sent to
 * the store through ActionRunner or runRowWork(), and after success the month is read again
 * instead of being changed in memory. While a tick is saved and read back, m_daysBusy keeps the
 * day tables disabled. The page goes through leave(), which tells its opener before it is popped.
 */
#include "screens/staff/publishing_employee_monthly_attendance_page.h"
#include "utils/record_id.h"

#include "domain/clock.h"
#include "domain/staff_rules.h"
#include "platform/print/print_service.h"
#include "providers/publishing_employee_provider.h"
#include "screens/staff/employee_transaction_dialogs.h"
#include "services/reports/staff_reports.h"
#include "tables/attendance_days_model.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/back_button.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
using Transaction = EmployeeTransaction;

std::optional<Rgb> typeColour(const Transaction &t)
{
    // Deductions and absences share one colour. A type that matches none of the three names, such
    // as an advance, falls through to orange, so the result is never empty.
    if (t.type == QStringView(StaffDues::additionType)) return Palette::success;
    if (t.type == QStringView(StaffDues::deductionType) || t.type == QStringView(StaffDues::absenceType))
        return Palette::error;
    return Palette::orange800;
}

// The last column has a title and no text of its own, because the edit and delete buttons are
// placed in it by the Actions column number. Its position here has to match that number.
QList<RecordColumn<Transaction>> transactionColumns()
{
    return {
        {.title = QStringLiteral("التاريخ"),
         .display = [](const Transaction &t) { return t.date.date().toString(QStringLiteral("yyyy/MM/dd")); }},
        {.title = QStringLiteral("المعاملة"),
         .display = [](const Transaction &t) { return t.type; },
         .color = typeColour,
         .bold = true},
        {.title = QStringLiteral("البيان"),
         .display = [](const Transaction &t) { return t.description.isEmpty() ? QStringLiteral("-") : t.description; }},
        {.title = QStringLiteral("المبلغ"),
         .display = [](const Transaction &t) { return StaffRules::wholePounds(t.amount) + QStringLiteral(" ج.م"); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

// Runs a store call on without waiting; its failure is the store's to keep.
QCoro::Task<void> recomputeDues(QPointer<PublishingEmployeeProvider> store)
{
    if (store) co_await store->fetchTotalDues();
}

// The requests of the screen's actions, with their values copied into their own frames.
QCoro::Task<std::optional<QString>> sendDay(QPointer<PublishingEmployeeProvider> store, Attendance record)
{
    if (!store) co_return std::nullopt;
    QCoro::Task<void> request = store->saveAttendance(record);
    // A failure of the store call is thrown out of this await and ends the work, so the return
    // below is reached only after a successful save.
    co_await std::move(request);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> sendEdit(QPointer<PublishingEmployeeProvider> store, Transaction edited)
{
    if (!store) co_return std::nullopt;
    QCoro::Task<void> request = store->updateEmployeeTransaction(edited);
    co_await std::move(request);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> sendDeletion(QPointer<PublishingEmployeeProvider> store, QString transactionId,
                                                 QString employeeId)
{
    if (!store) co_return std::nullopt;
    QCoro::Task<void> request = store->deleteEmployeeTransaction(transactionId, employeeId);
    co_await std::move(request);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> printMonth(QList<Attendance> attendance, Employee employee, StaffDues::Month month,
                                               QList<Transaction> transactions)
{
    // The month goes in before the transactions and the year after them: for March 2025 the
    // numbers are 3 and then 2025. Both are read from the same Month value, so they cannot belong
    // to different months.
    QCoro::Task<QByteArray> statement =
        StaffReports::generateEmployeeMonthlyReport(attendance, employee, month.month, transactions, month.year);
    const QByteArray bytes = co_await std::move(statement);
    QCoro::Task<bool> job = PrintService::instance().printPdf(bytes, QStringLiteral("employee_monthly_report"));
    co_await std::move(job);
    co_return std::nullopt;
}

// Gives the day numbers to tick. As a set it holds a day once, even when two records share the
// date.
QSet<int> presentDaysOf(const QList<Attendance> &attendance, const StaffDues::Month &month)
{
    QSet<int> days;
    // The month has to be tested because only the day number is kept: 5 March and 5 April would
    // both become 5. A record marked as absent adds nothing, so its day looks the same in the
    // tables as a day without a record.
    for (const Attendance &record : attendance)
        if (record.isPresent && month.contains(record.date)) days.insert(record.date.date().day());
    return days;
}
} // namespace

// The page keeps its own copy of the employee, so a name or wage changed in the store while it is
// open does not reach it. It starts on the month of the clock's current day.
PublishingEmployeeMonthlyAttendancePage::PublishingEmployeeMonthlyAttendancePage(PublishingEmployeeProvider *staff,
                                                                                 Employee employee, QWidget *parent)
    : ListScreen(QString(), Variant::Standard, parent), m_employee(std::move(employee)), m_store(staff),
      m_month(StaffDues::Month::of(Clock::today())), m_transactions(transactionColumns())
{
    setObjectName(QStringLiteral("PublishingEmployeeMonthlyAttendancePage"));
    // The back button runs the same leave() as Escape, so both ways out tell the opener.
    BackButton::replaceMenuButton(this, [this] { leave(); });
    homeButton()->hide();

    // Bar actions from the start side: print, the next month, the month, the previous month.
    m_print = addPrintButton(QStringLiteral("طباعة التقرير"));
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
    m_next = addActionButton(QStringLiteral("chevron-right"), QStringLiteral("الشهر التالي"));
    connect(m_next, &QToolButton::clicked, this, &PublishingEmployeeMonthlyAttendancePage::showNextMonth);
    m_monthLabel = new QLabel;
    m_monthLabel->setObjectName(QStringLiteral("MonthLabel"));
    m_monthLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    addActionWidget(m_monthLabel);
    m_previous = addActionButton(QStringLiteral("chevron-left"), QStringLiteral("الشهر السابق"));
    connect(m_previous, &QToolButton::clicked, this, &PublishingEmployeeMonthlyAttendancePage::showPreviousMonth);
    connect(this, &ScreenFrame::retryRequested, this, [this] { fetchData(); });

    // The three day tables and the summary above the transactions.
    auto *days = new QWidget;
    auto *daysLayout = new QHBoxLayout(days);
    daysLayout->setContentsMargins(0, 0, 0, 0);
    daysLayout->setSpacing(12);
    // The ranges cover 1 to 31 without a gap or an overlap. Each pass adds one model and one view,
    // and showDays() pairs them by index, so the two lists have to grow together.
    for (const auto &[first, last] : {std::pair{1, 10}, std::pair{11, 20}, std::pair{21, 31}}) {
        auto *model = new AttendanceDaysModel(first, last, this);
        auto *view = new QTableView;
        // The name carries the first day of the range: DayTable1, DayTable11 and DayTable21.
        view->setObjectName(QStringLiteral("DayTable%1").arg(first));
        view->setModel(model);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(30);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Tab then moves to the next widget instead of walking through the cells of the table.
        view->setTabKeyNavigation(false);
        // The header and up to eleven days without a scroll bar.
        view->setMinimumHeight(30 * 11 + view->horizontalHeader()->sizeHint().height() + 4);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A ticked day is green.
        view->setStyleSheet(QStringLiteral("QTableView::indicator:checked { background: %1; border: 1px solid "
                                           "%2; border-radius: 3px; }")
                                .arg(Palette::css(Palette::success), Palette::css(Palette::successDark)));
        // The model only reports the wish to change a day. toggleAttendance() saves it first, and
        // the ticks are set again from the records read afterwards.
        connect(model, &AttendanceDaysModel::toggleRequested, this, [this](int day) { toggleAttendance(day); });
        daysLayout->addWidget(view, 1);
        m_dayModels.append(model);
        m_dayTables.append(view);
    }
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("AttendanceSummary"));
    m_summary->setAlignment(Qt::AlignCenter);
    m_summary->setFont(Theme::font(16, true));
    m_summary->setStyleSheet(QStringLiteral("background: white; border-radius: 10px; padding: 10px;"));
    // The days go in at 0 and the summary at 1, which moves what the layout holds already below
    // them. The cast is not checked at run time, so the body has to keep a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(body()->layout());
    layout->insertWidget(0, days);
    layout->insertWidget(1, m_summary);

    setModel(&m_transactions);
    setEmptyText(QStringLiteral("لا توجد معاملات مسجلة لهذا الشهر"));
    // As plain text, a message containing characters such as < or & is shown literally and not
    // read as markup.
    emptyLabel()->setTextFormat(Qt::PlainText);
    setEmptyIcon(QStringLiteral("receipt"));
    setRowActions(Actions, {
                               {.icon = QStringLiteral("pencil"),
                                .color = Theme::blue,
                                .toolTip = QStringLiteral("تعديل"),
                                .role = ActionRole::Main,
                                .run = [this](int row) { showEditDialog(m_transactions.record(row)); }},
                               {.icon = QStringLiteral("trash-2"),
                                .color = Theme::error,
                                .toolTip = QStringLiteral("حذف"),
                                .role = ActionRole::Delete,
                                .run = [this](int row) { confirmDelete(m_transactions.record(row)); }},
                           });

    // The title is set before the load starts, so the page names its month while the data is still
    // on its way.
    showMonth();
    fetchData();
}

void PublishingEmployeeMonthlyAttendancePage::showMonth()
{
    const QString month = StaffRules::monthTitle(m_month);
    setTitle(m_employee.name + QStringLiteral(" - ") + month);
    m_monthLabel->setText(month);
}

void PublishingEmployeeMonthlyAttendancePage::showDays()
{
    const QSet<int> present = presentDaysOf(m_attendance, m_month);
    for (int i = 0; i < m_dayModels.size(); ++i) {
        QTableView *view = m_dayTables.at(i);
        // Read before setMonth(), which may take the current cell away from the view. It is -1
        // when there is none, and the clamp below makes that row 0. If row 10 was current and the
        // model now has ten rows, the clamp gives row 9, the last one.
        const int row = view->currentIndex().row();
        m_dayModels.at(i)->setMonth(m_month, present);
        // The keyboard stays on its day (or the first) across reloads.
        const int rows = m_dayModels.at(i)->rowCount();
        // An empty model is skipped, because the upper bound of the clamp would be -1, below its
        // lower bound of 0.
        if (rows > 0)
            view->setCurrentIndex(m_dayModels.at(i)->index(std::clamp(row, 0, rows - 1), AttendanceDaysModel::Present));
    }
    const StaffDues::MonthDays days = StaffDues::monthDays(m_attendance, m_month);
    m_summary->setText(QStringLiteral("حضور: %1   •   غياب: %2").arg(days.present).arg(days.absent));
}

QCoro::Task<void> PublishingEmployeeMonthlyAttendancePage::fetchData()
{
    QPointer<PublishingEmployeeMonthlyAttendancePage> self(this);
    QPointer<PublishingEmployeeProvider> store(m_store);
    // The results go into shared lists and not straight into the members, so a load that has been
    // replaced cannot overwrite the data of a newer one. The lists also stay alive when the page
    // is closed during the load.
    auto attendance = std::make_shared<QList<Attendance>>();
    auto transactions = std::make_shared<QList<EmployeeTransaction>>();
    // The id and the month are copied now, so turning to another month does not change what a
    // running load asks for.
    NewestLoad::Fetch fetch = [store, id = m_employee.id, month = m_month, attendance,
                               transactions]() -> QCoro::Task<void> {
        // Both reads run together; the first failure is the one shown.
        QCoro::Task<QList<Attendance>> attendanceRead = store->getAttendance(id, month.month, month.year);
        QCoro::Task<QList<EmployeeTransaction>> transactionsRead =
            store->fetchTransactionsForMonth(id, month.month, month.year);
        // Each read is awaited in its own try block, so a failure of the attendance read does not
        // skip waiting for the transactions. The failure is thrown again only after both have
        // ended.
        std::exception_ptr failure;
        try {
            *attendance = co_await std::move(attendanceRead);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            *transactions = co_await std::move(transactionsRead);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(failure);
    };
    // A later load (another month, or after a change) replaces this one.
    const NewestLoad::Outcome outcome =
        co_await m_load.run(std::move(fetch), QStringLiteral("تعذر تحميل بيانات الشهر: "));
    // The page is tested first, because it may have been closed during the load and its members
    // are used from here on. A dropped load writes nothing, since a newer one fills the page.
    if (!self || outcome == NewestLoad::Outcome::Dropped) co_return;
    // Both lists are emptied on a failure; otherwise the days and transactions of the month shown
    // before would stand under the new month's title.
    if (outcome == NewestLoad::Outcome::Failed) {
        m_attendance.clear();
        m_transactions.setRecords({});
        showDays();
        co_return;
    }
    m_attendance = *attendance;
    m_transactions.setRecords(*transactions);
    showDays();
    // Started last and not awaited, so a caller waiting for fetchData(), such as
    // toggleAttendance(), does not also wait for the dues.
    recomputeDues(store);
}

void PublishingEmployeeMonthlyAttendancePage::showNextMonth()
{
    // The month changes first, because both calls below read it. Two quick presses start two
    // loads, and the result of the first is dropped.
    m_month = m_month.next();
    showMonth();
    fetchData();
}

void PublishingEmployeeMonthlyAttendancePage::showPreviousMonth()
{
    m_month = m_month.previous();
    showMonth();
    fetchData();
}

void PublishingEmployeeMonthlyAttendancePage::setDaysBusy(bool busy)
{
    // The flag makes toggleAttendance() refuse another day and the disabled views take no input;
    // the two are set together so that they cannot disagree.
    m_daysBusy = busy;
    for (QTableView *view : std::as_const(m_dayTables))
        view->setEnabled(!busy);
}

QCoro::Task<void> PublishingEmployeeMonthlyAttendancePage::toggleAttendance(int day)
{
    // Nothing is toggled during a save or a load, because the record of the day is looked up in
    // m_attendance, which may still belong to the month shown before. A day outside the month is
    // refused too: 31 in a month of 30 days.
    if (m_daysBusy || m_load.isRunning() || day < 1 || day > m_month.dayCount()) co_return;
    QPointer<PublishingEmployeeMonthlyAttendancePage> self(this);
    QPointer<PublishingEmployeeProvider> store(m_store);
    const QDate date = m_month.day(day);
    // Holds a copy and not a pointer into m_attendance. If several records share the date, the
    // first one is used.
    std::optional<Attendance> existing;
    for (const Attendance &record : std::as_const(m_attendance)) {
        if (record.date.date() == date) {
            existing = record;
            break;
        }
    }
    Attendance record;
    record.employeeId = m_employee.id;
    record.date = date.startOfDay();
    record.division = PublishingEmployeeProvider::division();
    if (existing) {
        // The record found keeps its id, overtime, deduction and paid mark, so unticking a day and
        // ticking it again does not lose them.
        record.id = existing->id;
        record.isPresent = !existing->isPresent;
        record.overtime = existing->overtime;
        record.deduction = existing->deduction;
        record.isPaid = existing->isPaid;
    } else {
        // The id made for a new day is kept under its date until the save succeeds. If the save
        // fails and the day is ticked again, the same id is sent, so both attempts name one
        // record.
        QString &id = m_newDayIds[date];
        if (id.isEmpty()) id = newRecordId();
        record.id = id;
        record.isPresent = true;
    }
    // A toggled day is paid at the employee's wage of today, also when it was recorded before.
    record.dailyWageAtTime = m_employee.dailyWage;
    // A false from the runner is ignored here, because the tables have to stay disabled until the
    // reload after the save has ended as well. Enabling them earlier would allow a click on ticks
    // that are out of date.
    ActionRunner::Options options{.busy =
                                      [self](bool busy) {
                                          if (self && busy) self->setDaysBusy(true);
                                      },
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    // The work and the run are named: no temporary lives across the suspension.
    ActionRunner::Work work = [store, record] { return sendDay(store, record); };
    QCoro::Task<ActionRunner::Outcome> running = ActionRunner::run(this, std::move(options), std::move(work));
    const ActionRunner::Outcome outcome = co_await std::move(running);
    if (!self) co_return;
    if (outcome == ActionRunner::Outcome::Done) {
        // After a successful save the kept id is no longer needed: the reload brings the record
        // with its id into m_attendance. After a failure it stays for the next try.
        m_newDayIds.remove(date);
        // Awaited here, unlike in the other callers, so the tables are enabled again only after
        // the month has been read back.
        co_await fetchData();
    }
    // The page is tested again because it may have been closed during the reload. This line also
    // runs after a failed save, without which the tables would stay disabled.
    if (self) setDaysBusy(false);
}

QCoro::Task<void> PublishingEmployeeMonthlyAttendancePage::printReport()
{
    // The values are copied into locals so that the [=] below captures them and not the page. The
    // report then shows the month as it was at the click, even if the user turns to another one.
    const QList<Attendance> attendance = m_attendance;
    const QList<EmployeeTransaction> transactions = m_transactions.records();
    const Employee employee = m_employee;
    const StaffDues::Month month = m_month;
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    ActionRunner::Work work = [=] { return printMonth(attendance, employee, month, transactions); };
    QCoro::Task<ActionRunner::Outcome> running = ActionRunner::run(this, std::move(options), std::move(work));
    co_await std::move(running);
}

// The transaction is taken by value, because the list it comes from may be replaced while the
// question is open.
QCoro::Task<void> PublishingEmployeeMonthlyAttendancePage::confirmDelete(EmployeeTransaction transaction)
{
    QPointer<PublishingEmployeeMonthlyAttendancePage> self(this);
    const QString question = QStringLiteral("حذف معاملة \"") + transaction.type + QStringLiteral("\" بقيمة ")
                             + StaffRules::wholePounds(transaction.amount) + QStringLiteral(" ج.م؟");
    QCoro::Task<bool> asking = ConfirmDialog::ask(this, QStringLiteral("تأكيد الحذف"), question, QStringLiteral("حذف"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    // Searched for again after the question, since a load may have moved the transaction to
    // another row or removed it; indexOf() gives -1 when it is gone.
    const int row = int(m_transactions.records().indexOf(transaction));
    if (row < 0) co_return; // the month was read again without it meanwhile
    QPointer<PublishingEmployeeProvider> store(m_store);
    const QString id = transaction.id;
    const QString employeeId = m_employee.id;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    ActionRunner::Work work = [store, id, employeeId] { return sendDeletion(store, id, employeeId); };
    QCoro::Task<ActionRunner::Outcome> running = runRowWork(row, std::move(options), std::move(work));
    const ActionRunner::Outcome outcome = co_await std::move(running);
    // The rows change only in fetchData(), so without this call the deleted transaction would stay
    // in the list.
    if (self && outcome == ActionRunner::Outcome::Done) fetchData();
}

void PublishingEmployeeMonthlyAttendancePage::showEditDialog(const EmployeeTransaction &transaction)
{
    auto *dialog = new EditTransactionDialog(this, transaction);
    // The dialog deletes itself when it closes, which is why saveEdit() takes it as a QPointer and
    // tests it again after the save.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_editDialog = dialog;
    connect(dialog, &EditTransactionDialog::saveRequested, this, [this, dialog] { saveEdit(dialog); });
    dialog->open();
}

QCoro::Task<void> PublishingEmployeeMonthlyAttendancePage::saveEdit(QPointer<EditTransactionDialog> dialog)
{
    if (!dialog || !dialog->check()) co_return;
    QPointer<PublishingEmployeeMonthlyAttendancePage> self(this);
    QPointer<PublishingEmployeeProvider> store(m_store);
    // Read once before the await, so the request does not depend on the dialog still being there.
    const EmployeeTransaction edited = dialog->transaction();
    ActionRunner::Options options{.triggers = {dialog->saveButton(), dialog->cancelButton()},
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    ActionRunner::Work work = [store, edited] { return sendEdit(store, edited); };
    QCoro::Task<ActionRunner::Outcome> running = ActionRunner::run(this, std::move(options), std::move(work));
    const ActionRunner::Outcome outcome = co_await std::move(running);
    // Unless the save succeeded, the dialog stays open with its values. The two tests below are
    // separate because the dialog and the page can go away independently of each other.
    if (outcome != ActionRunner::Outcome::Done) co_return;
    if (dialog) dialog->accept();
    if (self) fetchData();
}

void PublishingEmployeeMonthlyAttendancePage::keyPressEvent(QKeyEvent *event)
{
    // With the drawer open, Escape goes to the base class and the page stays.
    if (event->key() == Qt::Key_Escape && !isDrawerOpen()) {
        leave();
        return;
    }
    ListScreen::keyPressEvent(event);
}

void PublishingEmployeeMonthlyAttendancePage::showEvent(QShowEvent *event)
{
    ListScreen::showEvent(event);
    // The first day table takes the keyboard (Space ticks the current day).
    QTimer::singleShot(0, m_dayTables.first(), [view = m_dayTables.first()] {
        // Runs once control is back in the event loop. The table is also the timer's context
        // object, so nothing happens if it was destroyed before that.
        view->setFocus();
        // Space needs a current cell to tick, so the first day becomes current when there is none.
        // A cell already chosen by showDays() is left alone.
        if (!view->currentIndex().isValid() && view->model()->rowCount() > 0)
            view->setCurrentIndex(view->model()->index(0, AttendanceDaysModel::Present));
    });
}

void PublishingEmployeeMonthlyAttendancePage::leave()
{
    // The back button or Escape may be used again before the page is gone; the flag keeps finished
    // from being sent twice.
    if (m_left) return;
    m_left = true;
    // Sent before the pop, because the page may not outlive it.
    emit finished();
    // Popped only while this page is the current one; otherwise the call would remove a different
    // screen.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->current() == this) navigator->pop();
}
