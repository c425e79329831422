/*
 * Keeps the staff list, the figures computed from each employee's history and one month of
 * attendance, and passes writes to the server. Loading the list goes on to compute the figures,
 * which a small set of workers gathers by reading the histories side by side. Employee writes
 * reload the list, transaction writes only read the transactions again, and recording an absence
 * recomputes the figures. Overlapping reads are numbered as they start, so that a late answer does
 * not replace a newer one. After a wait the store may be gone, which is why each method holds a
 * guarded pointer to it.
 */
#include "providers/publishing_employee_provider.h"

#include "domain/clock.h"
#include "domain/staff_rules.h"
#include "services/api_service.h"
#include "services/error_text.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <memory>
#include <vector>

namespace {

// The keys under which load failures are kept. A success clears only its own kind, so a good list
// load does not hide figures that failed.
const QString kEmployeesKind = QStringLiteral("employees");
const QString kFiguresKind = QStringLiteral("figures");
const QString kTransactionsKind = QStringLiteral("transactions");

// One computation of the figures: the employees it was started for and their histories.
struct FiguresRun
{
    struct History
    {
        QList<Attendance> attendance;
        QList<EmployeeTransaction> transactions;
        // Set when either request failed; both lists are then empty and the employee gets no
        // figures.
        std::optional<QString> failure;
    };
    QList<Employee> employees;
    // Same index as employees. Sized before the workers start, so that each can write its slot in
    // whatever order the answers come.
    std::vector<History> histories;
    // The next employee to take, shared by all workers of the run.
    qsizetype next = 0;
};

// Takes the next employee not yet fetched until none is left; a worker holds one request
// in flight at a time.
QCoro::Task<void> fetchHistories(std::shared_ptr<FiguresRun> run)
{
    while (run->next < run->employees.size()) {
        // Taken and advanced with no suspension between, so two workers do not fetch the same
        // employee. With 20 employees and 8 workers, they start on 0 to 7 and the first to finish
        // goes on with 8.
        const qsizetype i = run->next++;
        const QString id = run->employees.at(i).id;
        FiguresRun::History history;
        try {
            history.attendance = co_await ApiService::getEmployeeAttendance(id);
            history.transactions = co_await ApiService::getEmployeeTransactions(id);
        } catch (...) {
            // Attendance already read is dropped when the transactions fail: figures from half a
            // history would look complete and be wrong.
            history = FiguresRun::History{{}, {}, errorText(std::current_exception())};
        }
        run->histories[size_t(i)] = std::move(history);
    }
}

} // namespace

PublishingEmployeeProvider::PublishingEmployeeProvider(QObject *parent) : QObject(parent) {}

PublishingEmployeeProvider::~PublishingEmployeeProvider() = default;

// The reload is already running when it is handed in, since a QCoro task starts when it is called;
// here it is only awaited. Its exception ends here, so the caller of the write sees success.
QCoro::Task<void> PublishingEmployeeProvider::keepReloadFailure(QCoro::Task<void> reload)
{
    QPointer<PublishingEmployeeProvider> self(this);
    try {
        co_await std::move(reload);
    } catch (...) {
        // The write itself stands; the failed reload is reported as a load failure.
        if (!self) co_return;
        m_loadFailures.fail(kTransactionsKind, std::current_exception());
        emit changed();
    }
}

// ---- employees ----

QCoro::Task<void> PublishingEmployeeProvider::fetchEmployees()
{
    QPointer<PublishingEmployeeProvider> self(this);
    // Numbered at the start, compared at the end: if loads 4 and 5 overlap and 5 answers first,
    // m_listFrom becomes 5 and the list of load 4 is ignored.
    const quint64 load = ++m_listLoads;
    ++m_activeLoads;
    emit changed();

    bool listed = false;
    try {
        QList<Employee> employees = co_await ApiService::getEmployees(division());
        if (!self) co_return;
        if (load > m_listFrom) {
            m_listFrom = load;
            m_employees = std::move(employees);
            m_loadFailures.clear(kEmployeesKind);
            emit employeesChanged();
        }
        // Also set when the answer was too old to be used; the figures are then computed from the
        // newer list already held.
        listed = true;
    } catch (...) {
        if (!self) co_return;
        m_loadFailures.fail(kEmployeesKind, std::current_exception());
    }
    if (listed) {
        co_await fetchTotalDues();
        if (!self) co_return;
    }
    // A count, not a flag, so isLoading() stays true until the last of several overlapping loads
    // ends, its figures included.
    --m_activeLoads;
    emit changed();
}

QCoro::Task<void> PublishingEmployeeProvider::addEmployee(Employee employee)
{
    QPointer<PublishingEmployeeProvider> self(this);
    QCoro::Task<void> request = ApiService::addEmployee(employee);
    co_await std::move(request);
    if (!self) co_return;
    // Shows the employee before the reload answers. The reload replaces the whole list, so he does
    // not appear twice, and if it fails he still stays listed.
    m_employees.append(employee);
    emit employeesChanged();
    emit changed();
    co_await fetchEmployees();
}

QCoro::Task<void> PublishingEmployeeProvider::updateEmployee(Employee employee)
{
    QPointer<PublishingEmployeeProvider> self(this);
    QCoro::Task<void> request = ApiService::updateEmployee(employee.id, employee);
    co_await std::move(request);
    if (self) co_await fetchEmployees();
}

QCoro::Task<void> PublishingEmployeeProvider::deleteEmployee(QString employeeId)
{
    QPointer<PublishingEmployeeProvider> self(this);
    co_await ApiService::deleteEmployee(std::move(employeeId));
    if (self) co_await fetchEmployees();
}

// ---- figures ----

QCoro::Task<void> PublishingEmployeeProvider::fetchTotalDues()
{
    QPointer<PublishingEmployeeProvider> self(this);
    const quint64 computation = ++m_figureRuns;
    // Read once before the requests, so that a computation running past midnight still uses one
    // day for everyone.
    const QDate reference = Clock::today();
    auto run = std::make_shared<FiguresRun>();
    // The run keeps its own list: a list load that ends meanwhile may replace m_employees, and the
    // histories are matched to employees by index.
    run->employees = m_employees;
    run->histories.resize(size_t(run->employees.size()));

    std::vector<QCoro::Task<void>> workers;
    // Three employees get three workers, twenty get eight. With none there are no workers, and the
    // figures below become empty.
    const qsizetype workerCount = std::min<qsizetype>(maxRequestsInFlight, run->employees.size());
    for (qsizetype i = 0; i < workerCount; ++i)
        workers.push_back(fetchHistories(run));
    // The workers all run already, so waiting for them in turn does not put their requests in a
    // row. Their failures are in the histories, not thrown here.
    for (QCoro::Task<void> &worker : workers)
        co_await std::move(worker);
    if (!self) co_return;

    // An older computation that finishes after a newer one is dropped.
    if (computation <= m_figuresFrom) co_return;
    m_figuresFrom = computation;
    QHash<QString, StaffDues::Figures> figures;
    QHash<QString, double> wages;
    std::optional<QString> failure;
    for (qsizetype i = 0; i < run->employees.size(); ++i) {
        const FiguresRun::History &history = run->histories[size_t(i)];
        if (history.failure) {
            // The first failure in list order is the one reported; the employees that were read
            // still get their figures.
            if (!failure) failure = history.failure;
            continue;
        }
        figures.insert(run->employees.at(i).id,
                       StaffDues::compute(history.attendance, history.transactions, reference));
        wages.insert(run->employees.at(i).id, StaffRules::unpaidWages(history.attendance));
    }
    // Both tables are replaced whole and together, so an employee removed from the list, or one
    // whose history failed now, keeps no old figures.
    m_figures = std::move(figures);
    m_unpaidWages = std::move(wages);
    if (failure)
        m_loadFailures.fail(kFiguresKind, *failure);
    else
        m_loadFailures.clear(kFiguresKind);
    emit figuresChanged();
    emit changed();
}

// ---- transactions ----

QCoro::Task<void> PublishingEmployeeProvider::addEmployeeTransaction(EmployeeTransaction transaction)
{
    QPointer<PublishingEmployeeProvider> self(this);
    QCoro::Task<void> request = ApiService::addEmployeeTransaction(transaction.employeeId, transaction);
    co_await std::move(request);
    if (!self) co_return;
    QCoro::Task<void> reload = keepReloadFailure(fetchTransactions(transaction.employeeId));
    co_await std::move(reload);
}

QCoro::Task<void> PublishingEmployeeProvider::fetchTransactions(QString employeeId)
{
    QPointer<PublishingEmployeeProvider> self(this);
    // The answer itself is dropped. The read only proves that the transactions can be loaded,
    // which clears an earlier failure of that kind.
    co_await ApiService::getEmployeeTransactions(std::move(employeeId));
    if (!self) co_return;
    m_loadFailures.clear(kTransactionsKind);
    emit changed();
}

QCoro::Task<QList<EmployeeTransaction>> PublishingEmployeeProvider::fetchTransactionsForMonth(QString employeeId,
                                                                                              int month, int year)
{
    QPointer<PublishingEmployeeProvider> self(this);
    // The year comes first here, the reverse of the parameters.
    const StaffDues::Month wanted{year, month};
    QList<EmployeeTransaction> inMonth;
    for (const EmployeeTransaction &t : co_await ApiService::getEmployeeTransactions(std::move(employeeId)))
        if (wanted.contains(t.date)) inMonth.append(t);
    if (self) {
        m_loadFailures.clear(kTransactionsKind);
        emit changed();
    }
    co_return inMonth;
}

QCoro::Task<void> PublishingEmployeeProvider::updateEmployeeTransaction(EmployeeTransaction transaction)
{
    QPointer<PublishingEmployeeProvider> self(this);
    QCoro::Task<void> request = ApiService::updateEmployeeTransaction(transaction.employeeId, transaction);
    co_await std::move(request);
    if (!self) co_return;
    const QDate day = transaction.date.date();
    QCoro::Task<void> reload =
        keepReloadFailure([](PublishingEmployeeProvider *store, QString id, int month, int year) -> QCoro::Task<void> {
            QCoro::Task<QList<EmployeeTransaction>> read = store->fetchTransactionsForMonth(std::move(id), month, year);
            co_await std::move(read);
        }(this, transaction.employeeId, day.month(), day.year()));
    co_await std::move(reload);
}

QCoro::Task<void> PublishingEmployeeProvider::deleteEmployeeTransaction(QString transactionId, QString employeeId)
{
    QPointer<PublishingEmployeeProvider> self(this);
    // The two ids change places here: this method takes the transaction first, the service takes
    // the employee first. Both are strings, so the compiler does not notice a swap. employeeId is
    // copied because the reload needs it.
    QCoro::Task<void> request = ApiService::deleteEmployeeTransaction(employeeId, std::move(transactionId));
    co_await std::move(request);
    if (!self) co_return;
    QCoro::Task<void> reload = keepReloadFailure(fetchTransactions(std::move(employeeId)));
    co_await std::move(reload);
}

// ---- attendance ----

QCoro::Task<void> PublishingEmployeeProvider::recordAbsence(QString employeeId, QDateTime date, double dailyWage)
{
    QPointer<PublishingEmployeeProvider> self(this);
    // Days are compared without their time, so a record at 09:00 blocks an absence given for 17:00
    // of the same day. The history is read afresh because monthAttendance may hold another
    // employee or month.
    QSet<QDate> recordedDays;
    for (const Attendance &record : co_await ApiService::getEmployeeAttendance(employeeId))
        recordedDays.insert(record.date.date());
    const QDate day = date.date();
    if (!recordedDays.contains(day)) {
        Attendance absence;
        absence.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        absence.employeeId = employeeId;
        absence.date = day.startOfDay();
        absence.isPresent = false;
        absence.dailyWageAtTime = dailyWage;
        absence.isPaid = false;
        absence.division = division();
        QCoro::Task<void> request = ApiService::addAttendance(absence);
        co_await std::move(request);
    }
    // Runs also when the day was already recorded and nothing was sent.
    if (self) co_await fetchTotalDues();
}

QCoro::Task<QList<Attendance>> PublishingEmployeeProvider::getAttendance(QString employeeId, int month, int year)
{
    QPointer<PublishingEmployeeProvider> self(this);
    const quint64 read = ++m_monthReads;
    const StaffDues::Month wanted{year, month};
    QList<Attendance> inMonth;
    for (const Attendance &record : co_await ApiService::getEmployeeAttendance(std::move(employeeId)))
        if (wanted.contains(record.date)) inMonth.append(record);
    // The month list decides between update and creation: an older read must not replace
    // a newer one.
    if (self && read > m_monthFrom) {
        m_monthFrom = read;
        m_monthAttendance = inMonth;
        emit monthAttendanceChanged();
        emit changed();
    }
    co_return inMonth;
}

QCoro::Task<void> PublishingEmployeeProvider::saveAttendance(Attendance attendance)
{
    QPointer<PublishingEmployeeProvider> self(this);
    bool known = false;
    // Only the day is compared, not the employee, so the month held must be that of
    // attendance.employeeId: getAttendance for the same employee and month comes first. An update
    // is sent under attendance.id, which must then be the id of the existing record.
    for (const Attendance &record : m_monthAttendance)
        known = known || record.date.date() == attendance.date.date();
    // Each request is a named task: no temporary lives across the suspension.
    if (known) {
        QCoro::Task<void> request = ApiService::updateAttendance(attendance.id, attendance);
        co_await std::move(request);
    } else {
        QCoro::Task<void> request = ApiService::addAttendance(attendance);
        co_await std::move(request);
    }
    if (self) emit changed();
}
