// Employees, their money movements and their attendance. Movements and attendance are
// answered as the employee's whole history (the client picks the month); deleting an
// employee takes both with it; one attendance record per employee and day.
#include "http_support.h"

#include <regex>

namespace pubserver {

namespace {
// Keeps employees and, under each of them, money movements and attendance, as JSON documents whose
// party_id column holds the employee's id. That column ties the parts together: histories,
// ownership tests and the clean-up after a deleted employee all select by it. The handlers for
// movements and attendance check the body's fields, open a transaction, test there that the
// employee or the record exists, write, commit and then answer. A refusal is a thrown HttpError,
// so it leaves before the commit.
constexpr std::string_view kNoEmployee = "الموظف غير موجود";
constexpr std::string_view kSameDay = "يوجد سجل حضور لهذا الموظف في نفس اليوم";

// The client reads a missing division of an employee as "printing".
constexpr const char *kDefaultDivision = "printing";

// The client's readers fail a whole list on one value of the wrong kind (a number where a
// text belongs, a date that does not parse), so such a record is refused when written.
enum class Kind { Text, Number, Date };
// One rule for checkFields. The pointers are not copied, which is fine for the string literals
// used here; a temporary string's text would not live long enough.
struct Field
{
    const char *key;
    Kind kind;
    const char *label; // what the refusal names
};

bool isCalendarDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be tested before it indexes kDays below.
    if (month < 1 || month > 12 || day < 1) return false;
    // 2024 is a leap year, so 2024-02-29 passes with 28 + 1 days; 1900 divides by 100 but not by
    // 400, so 1900-02-29 is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// An ISO-8601 date, or date and time ("T" or a blank between), with an optional zone.
bool isIsoDateTime(const std::string &text)
{
    // Static because compiling a regex is costly. Groups 1 to 3 are the date, 4 and 5 hour and
    // minute, 6 the seconds. The zone sits inside the optional time part, so "2024-03-05Z" does
    // not match. A match always starts with a ten-character date, which dayOf relies on.
    static const std::regex iso(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d{1,9})?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?)");
    std::smatch m;
    if (!std::regex_match(text, m, iso)) return false;
    if (!isCalendarDate(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]))) return false;
    // The pattern checks digits, not ranges, so 24:00 is caught here. An optional group that took
    // no part is empty and std::stoi would throw on it, hence the tests of matched; group 5 is
    // there whenever group 4 is.
    if (m[4].matched && (std::stoi(m[4]) > 23 || std::stoi(m[5]) > 59)) return false;
    if (m[6].matched && std::stoi(m[6]) > 59) return false;
    return true;
}

// Stops at the first field that fails and names it by its label. Keys of the record that are not
// in the list pass unchecked.
void checkFields(const Json &record, std::initializer_list<Field> fields)
{
    for (const Field &field : fields) {
        auto it = record.find(field.key);
        // Null counts as absent. Absence is fine for a text or a number but not for a date, so the
        // Date case also makes that field required.
        const bool absent = it == record.end() || it->is_null();
        bool ok = true;
        switch (field.kind) {
        case Kind::Text: ok = absent || it->is_string(); break;
        case Kind::Number: ok = absent || isAmount(*it); break;
        case Kind::Date: ok = !absent && it->is_string() && isIsoDateTime(it->get<std::string>()); break;
        }
        if (!ok) throw HttpError(400, std::string(field.label) + " غير صالح");
    }
}

// No field is required here. The hire date is checked as a text, so its form is free, unlike the
// dates of movements and attendance.
void checkEmployee(const Json &e)
{
    checkFields(e, {{"name", Kind::Text, "الاسم"},
                    {"job", Kind::Text, "الوظيفة"},
                    {"phone", Kind::Text, "الهاتف"},
                    {"address", Kind::Text, "العنوان"},
                    {"hireDate", Kind::Text, "تاريخ التعيين"},
                    {"dailyWage", Kind::Number, "الأجر اليومي"},
                    {"monthlySalary", Kind::Number, "الراتب الشهري"},
                    {"type", Kind::Text, "نوع الموظف"},
                    {"division", Kind::Text, "القسم"}});
}

void checkTransaction(const Json &t)
{
    checkFields(t, {{"type", Kind::Text, "نوع المعاملة"},
                    {"amount", Kind::Number, "المبلغ"},
                    {"date", Kind::Date, "التاريخ"},
                    {"description", Kind::Text, "البيان"},
                    {"division", Kind::Text, "القسم"}});
}

void checkAttendance(const Json &a)
{
    checkFields(a, {{"date", Kind::Date, "التاريخ"},
                    {"overtime", Kind::Number, "الإضافي"},
                    {"deduction", Kind::Number, "الخصم"},
                    {"dailyWageAtTime", Kind::Number, "الأجر اليومي"},
                    {"division", Kind::Text, "القسم"}});
}

// The writing handlers call this after opening their transaction, so that the employee cannot be
// deleted between the test and the write.
void requireEmployee(DocumentStore &store, const std::string &employeeId)
{
    if (!store.exists(tables::employees, employeeId)) throw HttpError(404, std::string(kNoEmployee));
}

// The rows of one employee, oldest first.
Json historyOf(DocumentStore &store, const Table &table, const std::string &employeeId)
{
    // A table name cannot be a bound parameter, so it is joined into the SQL; it comes from the
    // table constants, never from the request. seq settles the order of rows with the same date.
    auto rows = store.connection().query(std::string("SELECT body FROM ") + table.name
                                             + " WHERE party_id = ? ORDER BY date, seq",
                                         employeeId);
    Json out = Json::array();
    while (rows.step())
        out.push_back(parseStoredJson(rows.text(0)));
    return out;
}

// The record of `table` with this id when it belongs to the employee.
std::optional<Json> ownedBy(DocumentStore &store, const Table &table, const std::string &id,
                            const std::string &employeeId)
{
    // Both ids must match: a movement reached through another employee's path looks the same as
    // one that does not exist, and the callers answer 404 to either.
    auto row =
        store.connection().query(std::string("SELECT body FROM ") + table.name + " WHERE id = ? AND party_id = ?", id,
                                 employeeId);
    if (!row.step()) return std::nullopt;
    return parseStoredJson(row.text(0));
}

// --- employees ----------------------------------------------------------------------------

void listEmployees(Context &ctx)
{
    const std::string division = ctx.query("division");
    Json out = Json::array();
    for (Json &employee : ctx.store().list(tables::employees)) {
        // An employee without a division is found under "printing" and under no other name.
        // Without the query parameter nobody is filtered out.
        if (!division.empty() && textOf(employee, "division").value_or(kDefaultDivision) != division) continue;
        out.push_back(std::move(employee));
    }
    ctx.json(200, out);
}

void deleteEmployee(Context &ctx)
{
    // The callback gets the employee's record and clears both tables by party_id. A new table of
    // records kept per employee has to be added to this list, or its rows would outlive the
    // employee.
    deleteRecord(ctx, tables::employees, [](DocumentStore &store, const Json &employee) {
        const std::string id = employee["id"].get<std::string>();
        for (const Table *table : {&tables::employeeTransactions, &tables::attendance})
            store.connection().run(std::string("DELETE FROM ") + table->name + " WHERE party_id = ?", id);
    });
}

// --- money movements ------------------------------------------------------------------------

RecordKeys transactionKeys(const Json &t, const std::string &employeeId)
{
    RecordKeys keys;
    keys.partyId = employeeId;
    // The whole date text is kept, time included, whereas attendance keeps just the day in this
    // column.
    keys.date = textOf(t, "date");
    return keys;
}

void addTransaction(Context &ctx)
{
    const std::string employeeId = ctx.param(1);
    Json body = ctx.bodyObject();
    const std::string id = requireId(body);
    // The employee in the path wins over one in the body. It is set before the comparison below
    // because the stored body carries it too; otherwise a resend without the field would look like
    // a different record.
    body["employeeId"] = employeeId;
    checkTransaction(body);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    requireEmployee(store, employeeId);
    if (auto stored = store.find(tables::employeeTransactions, id)) refuseStoredId(id, holdsSameContent(*stored, body));
    store.insert(tables::employeeTransactions, id, body, transactionKeys(body, employeeId));
    tx.commit();
    ctx.json(201, body);
}

void updateTransaction(Context &ctx)
{
    const std::string employeeId = ctx.param(1);
    const std::string id = ctx.param(2);
    Json body = ctx.bodyObject();
    // The path decides both ids, so an update can neither rename a movement nor move it to another
    // employee.
    body["id"] = id;
    body["employeeId"] = employeeId;
    checkTransaction(body);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (!ownedBy(store, tables::employeeTransactions, id, employeeId))
        throw HttpError(404, std::string(texts::notFound));
    store.update(tables::employeeTransactions, id, body, transactionKeys(body, employeeId));
    tx.commit();
    ctx.json(200, body);
}

void deleteTransaction(Context &ctx)
{
    const std::string employeeId = ctx.param(1);
    const std::string id = ctx.param(2);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (!ownedBy(store, tables::employeeTransactions, id, employeeId))
        throw HttpError(404, std::string(texts::notFound));
    store.remove(tables::employeeTransactions, id);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}

// --- attendance ---------------------------------------------------------------------------

// The calendar day of a checked date text: its first ten characters.
std::string dayOf(const Json &a)
{
    // Valid only after checkAttendance, since it reads the date without testing that it is there.
    // "2024-03-05T23:30+02:00" gives "2024-03-05": the zone is ignored and the day stays as
    // written.
    return a["date"].get<std::string>().substr(0, 10);
}

// Compares the date column with a bare day, so whoever stores attendance must put dayOf's result
// in keys.date; a full date and time there would never be found.
std::optional<std::string> recordOfDay(DocumentStore &store, const std::string &employeeId, const std::string &day)
{
    auto row = store.connection().query("SELECT id FROM attendance WHERE party_id = ? AND date = ?", employeeId, day);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

// The attendance write routes have no employee in their path, so the body must name one. A missing
// id is a 400 here; an unknown one is a 404 from requireEmployee.
std::string employeeOf(const Json &a)
{
    const auto id = textOf(a, "employeeId");
    if (!id || id->empty()) throw HttpError(400, std::string(kNoEmployee));
    return *id;
}

// A second record for a day already kept replaces that day's record (under its stored id),
// so that an employee never has two records of one day.
void addAttendance(Context &ctx)
{
    Json body = ctx.bodyObject();
    std::string id = requireId(body);
    const std::string employeeId = employeeOf(body);
    checkAttendance(body);
    const std::string day = dayOf(body);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    requireEmployee(store, employeeId);
    RecordKeys keys;
    keys.partyId = employeeId;
    keys.date = day;
    if (auto existing = recordOfDay(store, employeeId, day)) {
        // The answer carries the stored id, not the one sent: if a1 holds the day and a2 is posted
        // for it, the client gets a1 back and has to go on using it.
        body["id"] = *existing;
        store.update(tables::attendance, *existing, body, keys);
    } else {
        // The day is free, but the id may already belong to a record of another day or employee,
        // which must not be overwritten.
        if (store.exists(tables::attendance, id)) throw HttpError(409, std::string(texts::duplicateId));
        store.insert(tables::attendance, id, body, keys);
    }
    tx.commit();
    ctx.json(201, body);
}

void updateAttendance(Context &ctx)
{
    const std::string id = ctx.param();
    Json body = ctx.bodyObject();
    body["id"] = id;
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    auto stored = store.find(tables::attendance, id);
    if (!stored) throw HttpError(404, std::string(texts::notFound));
    // An update that leaves the employee out stays with the stored one; naming another moves the
    // record to that employee.
    if (!body.contains("employeeId") || body["employeeId"].is_null()) body["employeeId"] = (*stored)["employeeId"];
    const std::string employeeId = employeeOf(body);
    checkAttendance(body);
    const std::string day = dayOf(body);
    requireEmployee(store, employeeId);
    // The record may keep its own day. Unlike addAttendance, which replaces, moving a1 onto a day
    // held by a2 is refused, as two stored records would be competing for one day.
    if (auto other = recordOfDay(store, employeeId, day); other && *other != id)
        throw HttpError(409, std::string(kSameDay));
    RecordKeys keys;
    keys.partyId = employeeId;
    keys.date = day;
    store.update(tables::attendance, id, body, keys);
    tx.commit();
    ctx.json(200, body);
}
} // namespace

void registerStaffRoutes(Router &router)
{
    // Literal "attendance" before the employee id routes.
    router.post("/employees/attendance", addAttendance);
    router.put("/employees/attendance/{id}", updateAttendance);

    router.get("/employees", listEmployees);
    router.post("/employees", [](Context &ctx) {
        checkEmployee(ctx.bodyObject());
        addRecord(ctx, tables::employees);
    });
    router.put("/employees/{id}", [](Context &ctx) {
        checkEmployee(ctx.bodyObject());
        replaceRecord(ctx, tables::employees);
    });
    router.del("/employees/{id}", deleteEmployee);

    router.get("/employees/{id}/transactions", [](Context &ctx) {
        DocumentStore store = ctx.store();
        // Without this test an unknown employee would answer an empty history instead of 404.
        requireEmployee(store, ctx.param());
        ctx.json(200, historyOf(store, tables::employeeTransactions, ctx.param()));
    });
    // In the handlers param(1) is {id}, the employee, and param(2) is {txId}, the movement,
    // following their order in the path.
    router.post("/employees/{id}/transactions", addTransaction);
    router.put("/employees/{id}/transactions/{txId}", updateTransaction);
    router.del("/employees/{id}/transactions/{txId}", deleteTransaction);

    router.get("/employees/{id}/attendance", [](Context &ctx) {
        DocumentStore store = ctx.store();
        requireEmployee(store, ctx.param());
        ctx.json(200, historyOf(store, tables::attendance, ctx.param()));
    });
}

} // namespace pubserver
