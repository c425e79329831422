// Staff with their money movements and attendance, notes, company settings, login
// configuration, company logo and clearing all data.
#include "services/api_service.h"
#include "services/error_text.h"
#include "services/file_logger.h"
#include "services/list_readers.h"

#include <QDebug>

namespace {

// Sends the same line to the debug output and to the log under "APP", for example "Skipped
// unreadable attendance row of employee 7: ...".
void logSkippedRow(const QString &what, const QString &owner, const QString &failure)
{
    // The three texts go in through one arg() call, which replaces all places in a single pass;
    // chained calls would also replace a "%2" that happens to stand inside an inserted text.
    const QString message = QStringLiteral("Skipped unreadable %1 row of %2: %3").arg(what, owner, failure);
    qWarning().noquote() << message;
    FileLogger::log(QStringLiteral("APP"), message);
}

// Every row its reader accepts; the others are logged and left out.
template <typename T>
QList<T> readRows(const QList<QJsonObject> &rows, const QString &what, const QString &owner)
{
    QList<T> records;
    records.reserve(rows.size());
    for (const QJsonObject &row : rows) {
        // The try stands inside the loop, so an unreadable row costs only itself: five rows with a
        // bad third give four records, still in the answer's order.
        try {
            records.append(T::fromMap(row));
        } catch (const std::exception &e) {
            logSkippedRow(what, owner, errorText(e));
        }
    }
    return records;
}

} // namespace

// ---- employees ----

QCoro::Task<QList<Employee>> ApiService::getEmployees(QString division)
{
    // The division is percent-encoded, so an "&" or "=" in it cannot start another query
    // parameter: "A&B" goes out as "A%26B".
    const ApiResponse r =
        co_await ApiTransport::send(ApiRequest::get("/employees?division=" + ApiTransport::pathSegment(division))
                                        .failure("Failed to load employees"));
    // array() throws FormatException when the answer is not a JSON array, so a wrong answer fails
    // the whole load, while a single bad row is merely logged and left out.
    co_return readRows<Employee>(ListReaders::objectsOf(r.array()), QStringLiteral("employee"),
                                 QStringLiteral("the employee list"));
}

// No coroutine itself: it builds the request, its body already turned into bytes, and hands on the
// task of create().
QCoro::Task<void> ApiService::addEmployee(Employee employee)
{
    // accept(201) makes 201 the one status that send() takes as success; a plain 200 counts as a
    // refusal.
    return create(ApiRequest::post("/employees").body(employee.toJson()).accept(201).failure("Failed to add employee"));
}

QCoro::Task<void> ApiService::updateEmployee(QString id, Employee employee)
{
    // The id becomes one path segment: "a/b" goes out as "a%2Fb". An id of "." or ".." stays as it
    // is, and checkPath() refuses it with this failure message.
    return perform(ApiRequest::put("/employees/" + ApiTransport::pathSegment(id))
                       .body(employee.toJson())
                       .failure("Failed to update employee"));
}

QCoro::Task<void> ApiService::deleteEmployee(QString id)
{
    return perform(ApiRequest::del("/employees/" + ApiTransport::pathSegment(id)).failure("Failed to delete employee"));
}

QCoro::Task<QList<EmployeeTransaction>> ApiService::getEmployeeTransactions(QString employeeId)
{
    const ApiResponse r = co_await ApiTransport::send(
        ApiRequest::get("/employees/" + ApiTransport::pathSegment(employeeId) + "/transactions")
            .failure("Failed to load employee transactions"));
    // The employee's id goes into the owner text, so that a skipped row can be traced in the log.
    co_return readRows<EmployeeTransaction>(ListReaders::objectsOf(r.array()), QStringLiteral("transaction"),
                                            QStringLiteral("employee ") + employeeId);
}

QCoro::Task<void> ApiService::addEmployeeTransaction(QString employeeId, EmployeeTransaction movement)
{
    return create(ApiRequest::post("/employees/" + ApiTransport::pathSegment(employeeId) + "/transactions")
                      .body(movement.toJson())
                      .accept(201)
                      .failure("Failed to add employee transaction"));
}

QCoro::Task<void> ApiService::updateEmployeeTransaction(QString employeeId, EmployeeTransaction movement)
{
    // The id comes from the movement itself, not from a parameter as in updateEmployee(), so the
    // caller must pass a movement that carries the id of the stored one.
    const QString id = movement.id;
    return perform(ApiRequest::put("/employees/" + ApiTransport::pathSegment(employeeId) + "/transactions/"
                                   + ApiTransport::pathSegment(id))
                       .body(movement.toJson())
                       .failure("Failed to update employee transaction"));
}

QCoro::Task<void> ApiService::deleteEmployeeTransaction(QString employeeId, QString movementId)
{
    // Each id is encoded by itself; encoding the joined path would also turn the slashes between
    // its parts into "%2F".
    return perform(ApiRequest::del("/employees/" + ApiTransport::pathSegment(employeeId) + "/transactions/"
                                   + ApiTransport::pathSegment(movementId))
                       .failure("Failed to delete employee transaction"));
}

QCoro::Task<QList<Attendance>> ApiService::getEmployeeAttendance(QString employeeId)
{
    const ApiResponse r = co_await ApiTransport::send(
        ApiRequest::get("/employees/" + ApiTransport::pathSegment(employeeId) + "/attendance")
            .failure("Failed to load attendance"));
    co_return readRows<Attendance>(ListReaders::objectsOf(r.array()), QStringLiteral("attendance"),
                                   QStringLiteral("employee ") + employeeId);
}

QCoro::Task<void> ApiService::addAttendance(Attendance attendance)
{
    // The path names no employee, unlike that of a transaction, so whose attendance this is has to
    // come from the body.
    return create(ApiRequest::post("/employees/attendance")
                      .body(attendance.toJson())
                      .accept(201)
                      .failure("Failed to add attendance"));
}

QCoro::Task<void> ApiService::updateAttendance(QString id, Attendance attendance)
{
    return perform(ApiRequest::put("/employees/attendance/" + ApiTransport::pathSegment(id))
                       .body(attendance.toJson())
                       .failure("Failed to update attendance"));
}

// ---- notes and settings ----

QCoro::Task<QList<QJsonObject>> ApiService::getNotes()
{
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::get("/notes").failure("Failed to load notes"));
    // Notes go out as plain JSON objects: no fromMap() reads them here, so their fields are
    // unchecked when the caller gets them.
    co_return ListReaders::objectsOf(r.array());
}

QCoro::Task<QJsonObject> ApiService::getSettings()
{
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::get("/settings").failure("Failed to load settings"));
    co_return r.object();
}

// With MessageBody the server's words follow the message: an "error" of "x" gives "Failed to save
// settings: x". For an HTML page a sentence about the status is shown instead.
QCoro::Task<void> ApiService::saveSettings(JsonWrite::Object settings)
{
    // The company-identity store caches what it saved, so a refused save must not pass.
    return perform(
        ApiRequest::put("/settings").body(settings).failure("Failed to save settings", FailureText::MessageBody));
}

QCoro::Task<QJsonObject> ApiService::getAppConfig()
{
    const ApiResponse r =
        co_await ApiTransport::send(ApiRequest::get("/settings/config").failure("Failed to load config"));
    co_return r.object();
}

QCoro::Task<void> ApiService::saveAppConfig(JsonWrite::Object config)
{
    // Unlike ServerError, this mode passes on an "error" text even when it is empty; the message
    // here serves when "error" is missing or no text, or the body is not JSON.
    return perform(ApiRequest::put("/settings/config")
                       .body(config)
                       .failure("Failed to save config", FailureText::ServerErrorAnyText));
}

QCoro::Task<std::optional<QString>> ApiService::getCompanyLogo()
{
    const ApiResponse r =
        co_await ApiTransport::send(ApiRequest::get("/settings/logo").failure("Failed to load company logo"));
    const QJsonValue logo = r.object().value("logo");
    // A missing "logo", a null and an empty text all mean that there is no logo; a value of
    // another type throws, so that a malformed answer is not mistaken for a missing logo.
    if (logo.isUndefined() || logo.isNull()) co_return std::nullopt;
    if (!logo.isString()) throw FormatException(QStringLiteral("Expected a text under \"logo\""));
    const QString text = logo.toString();
    if (text.isEmpty()) co_return std::nullopt;
    co_return text;
}

QCoro::Task<void> ApiService::saveCompanyLogo(QString base64)
{
    return perform(ApiRequest::put("/settings/logo")
                       .body(JsonWrite::Object{{"logo", base64}})
                       .failure("Failed to save company logo"));
}

// The silence limit is raised for this request alone. It measures the time without a byte moving,
// not the total time, so it has to cover the stretch in which the server works and sends nothing.
QCoro::Task<void> ApiService::clearAllData()
{
    // An editor's refusal comes in "error".
    return perform(ApiRequest::del("/settings/clear-data")
                       .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                       .failure("Failed to clear data", FailureText::ServerError));
}
