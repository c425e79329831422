// Employees with their whole histories of movements and attendance.
#include "server_fixture.h"

#include <sqlite3.h>

#include <vector>

using namespace testing_server;
using pubserver::Json;

namespace {
// The division is a Json rather than a string so that a test can pass nullptr to get an employee
// with no division. The other fields are fixed, valid values, so a test states just what matters
// to it.
Json employee(const std::string &id, const std::string &name, Json division = "publishing")
{
    Json e{{"id", id},           {"name", name},
           {"job", "مصحح"},      {"phone", "0100"},
           {"address", ""},      {"hireDate", "2023-01-01T00:00:00.000"},
           {"dailyWage", 300.0}, {"monthlySalary", 9000.0},
           {"type", "monthly"},  {"division", division}};
    // A null division leaves the key out of the body altogether instead of sending "division":
    // null.
    if (division.is_null()) e.erase("division");
    return e;
}

// The employee's id goes into the body here and again into the path at the call, so a test has to
// keep the two in step itself.
Json movement(const std::string &id, const std::string &employeeId, const char *type, double amount,
              const std::string &date)
{
    return Json{{"id", id},          {"employeeId", employeeId}, {"type", type}, {"amount", amount}, {"date", date},
                {"description", ""}, {"division", "publishing"}};
}

// The id is a proposal: when the employee already has a record for that date, the server keeps the
// stored id. Presence is the number 1 or 0, not a boolean, and the tests compare it as such.
Json day(const std::string &id, const std::string &employeeId, const std::string &date, int present)
{
    return Json{
        {"id", id},         {"employeeId", employeeId}, {"date", date}, {"isPresent", present},    {"overtime", 0.0},
        {"deduction", 0.0}, {"dailyWageAtTime", 300.0}, {"isPaid", 0},  {"division", "publishing"}};
}

// Keeps the order of the reply, so comparing the result with a literal vector checks the sorting
// as well as which rows came back. An id that is not a string throws in the conversion.
std::vector<std::string> idsOf(const Json &list)
{
    std::vector<std::string> ids;
    for (const Json &row : list)
        ids.push_back(row["id"]);
    return ids;
}
} // namespace

class StaffTest : public ServerTest
{};

TEST_F(StaffTest, EmployeesAreFilteredByDivisionAndDeletedWithTheirHistories)
{
    ASSERT_EQ(post("/employees", employee("e-1", "أحمد")).status, 201);
    ASSERT_EQ(post("/employees", employee("e-2", "منى", "printing")).status, 201);
    ASSERT_EQ(post("/employees", employee("e-3", "سامي", nullptr)).status, 201); // reads as "printing"
    ASSERT_EQ(post("/employees", employee("e-4", "هدى")).status, 201);
    // A taken id is refused even though the name differs. The count of four below shows that
    // nothing was added.
    EXPECT_EQ(post("/employees", employee("e-1", "مكرر")).status, 409);

    EXPECT_EQ(idsOf(get("/employees?division=publishing").json()), (std::vector<std::string>{"e-1", "e-4"}));
    EXPECT_EQ(idsOf(get("/employees?division=printing").json()), (std::vector<std::string>{"e-2", "e-3"}));
    EXPECT_EQ(get("/employees").json().size(), 4u);

    // PUT carries the whole record, so the edit starts from a full employee and changes the name
    // and the wage.
    Json renamed = employee("e-1", "أحمد علي");
    renamed["dailyWage"] = 350.0;
    ASSERT_EQ(put("/employees/e-1", renamed).status, 200);
    EXPECT_EQ(get("/employees?division=publishing").json()[0], renamed) << "stored as sent";

    // The loop variable is a std::string so that + joins text. Each id is built from its
    // employee's, giving "t-e-1" and "a-e-1", so the checks after the delete can tell whose rows
    // are left.
    for (const std::string e : {"e-1", "e-4"}) {
        ASSERT_EQ(post("/employees/" + e + "/transactions",
                       movement("t-" + e, e, "سلفة", 100.0, "2024-05-02T00:00:00.000"))
                      .status,
                  201);
        ASSERT_EQ(post("/employees/attendance", day("a-" + e, e, "2024-05-02T00:00:00.000", 1)).status, 201);
    }
    ASSERT_EQ(del("/employees/e-1").status, 200);
    EXPECT_EQ(idsOf(get("/employees?division=publishing").json()), (std::vector<std::string>{"e-4"}));
    // A deleted employee answers 404, while an existing one without rows answers an empty array,
    // as e-1 does once it is created again below.
    EXPECT_EQ(get("/employees/e-1/transactions").status, 404);
    EXPECT_EQ(get("/employees/e-1/attendance").status, 404);
    // The other employee keeps everything; the deleted one's rows are gone, not hidden.
    EXPECT_EQ(idsOf(get("/employees/e-4/transactions").json()), (std::vector<std::string>{"t-e-4"}));
    EXPECT_EQ(idsOf(get("/employees/e-4/attendance").json()), (std::vector<std::string>{"a-e-4"}));
    // Taking the same id again is the real proof of the delete: rows left behind under e-1 would
    // come back with the new employee.
    ASSERT_EQ(post("/employees", employee("e-1", "أحمد")).status, 201);
    EXPECT_EQ(get("/employees/e-1/transactions").json(), Json::array());
    EXPECT_EQ(get("/employees/e-1/attendance").json(), Json::array());
    EXPECT_EQ(del("/employees/e-9").status, 404);
}

TEST_F(StaffTest, TransactionsAreTheWholeHistoryInDateOrder)
{
    ASSERT_EQ(post("/employees", employee("e-1", "أحمد")).status, 201);
    ASSERT_EQ(post("/employees", employee("e-2", "هدى")).status, 201);
    // The ids run against the dates: t-1 is the latest and t-3 the earliest. Neither the order of
    // sending nor the order of ids could therefore pass for date order.
    const Json may = movement("t-1", "e-1", "خصم", 50.0, "2024-05-20T00:00:00.000");
    const Json march = movement("t-2", "e-1", "إضافة", 75.5, "2024-03-01T00:00:00.000");
    Json december = movement("t-3", "e-1", "غياب", 300.0, "2023-12-31T00:00:00.000");
    for (const Json &t : {may, march, december})
        ASSERT_EQ(post("/employees/e-1/transactions", t).status, 201);
    // The same body a second time is a conflict over its id, not an update.
    EXPECT_EQ(post("/employees/e-1/transactions", may).status, 409);

    const Json history = get("/employees/e-1/transactions").json();
    EXPECT_EQ(idsOf(history), (std::vector<std::string>{"t-3", "t-2", "t-1"})) << "every month, oldest first";
    EXPECT_EQ(history[1], march) << "stored as sent";
    EXPECT_EQ(get("/employees/e-2/transactions").json(), Json::array());

    // Moved to another month and edited: the path names the record.
    december["date"] = "2024-06-01T00:00:00.000";
    december["amount"] = 250.0;
    ASSERT_EQ(put("/employees/e-1/transactions/t-3", december).status, 200);
    // With t-3 moved from December 2023 to June 2024 the order becomes March, May, June, so the
    // oldest row is now the last one.
    EXPECT_EQ(idsOf(get("/employees/e-1/transactions").json()), (std::vector<std::string>{"t-2", "t-1", "t-3"}));
    EXPECT_EQ(get("/employees/e-1/transactions").json()[2]["amount"], 250.0);

    // A movement is reached only through its own employee.
    EXPECT_EQ(put("/employees/e-2/transactions/t-3", december).status, 404);
    EXPECT_EQ(del("/employees/e-2/transactions/t-3").status, 404);
    // A date without a time is an accepted form, as the next test shows, so it is the unknown
    // employee that is refused here.
    EXPECT_EQ(post("/employees/e-9/transactions", movement("t-9", "e-9", "خصم", 1.0, "2024-01-01")).status, 404);
    ASSERT_EQ(del("/employees/e-1/transactions/t-2").status, 200);
    // That t-3 is still listed also shows that the delete tried through e-2 removed nothing.
    EXPECT_EQ(idsOf(get("/employees/e-1/transactions").json()), (std::vector<std::string>{"t-1", "t-3"}));
}

TEST_F(StaffTest, RecordsTheClientCouldNotReadBackAreRefused)
{
    ASSERT_EQ(post("/employees", employee("e-1", "أحمد")).status, 201);
    // The cases share one assertion, so the name is what tells which of them failed.
    struct Case
    {
        const char *name;
        std::string path;
        Json body;
    };
    // Takes the record by value, so the templates t and a stay as they are and each case differs
    // from a good record in one field. Calls can be nested: the date loop at the end also uses
    // each date as the id, because six posts under "t-1" would clash with 409.
    auto with = [](Json record, const char *key, Json value) {
        record[key] = std::move(value);
        return record;
    };
    const Json t = movement("t-1", "e-1", "خصم", 10.0, "2024-05-01T00:00:00.000");
    const Json a = day("a-1", "e-1", "2024-05-01T00:00:00.000", 1);
    // Employee e-1 exists and the paths are real, so a 400 here is about the body and not about
    // something that was not found.
    const Case cases[] = {
        {"movement without a date", "/employees/e-1/transactions", with(t, "date", nullptr)},
        {"movement with a text date", "/employees/e-1/transactions", with(t, "date", "أمس")},
        {"movement on 30 February", "/employees/e-1/transactions", with(t, "date", "2024-02-30T00:00:00")},
        {"movement at 25 o'clock", "/employees/e-1/transactions", with(t, "date", "2024-02-03T25:00:00")},
        {"movement amount as text", "/employees/e-1/transactions", with(t, "amount", "10")},
        {"attendance without a date", "/employees/attendance", with(a, "date", "")},
        {"attendance without employee", "/employees/attendance", with(a, "employeeId", nullptr)},
        {"attendance overtime as text", "/employees/attendance", with(a, "overtime", "1")},
        {"employee wage as text", "/employees", with(employee("e-2", "x"), "dailyWage", "300")},
        {"employee name as number", "/employees", with(employee("e-3", "x"), "name", 5)},
        {"employee without id", "/employees", with(employee("e-4", "x"), "id", "")},
    };
    for (const Case &c : cases) {
        const Reply reply = post(c.path, c.body);
        EXPECT_EQ(reply.status, 400) << c.name;
        EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8") << c.name;
    }
    // A refusal must come before anything is written: both histories are still empty and e-1 is
    // the one employee.
    EXPECT_EQ(get("/employees/e-1/transactions").json(), Json::array());
    EXPECT_EQ(get("/employees/e-1/attendance").json(), Json::array());
    EXPECT_EQ(get("/employees").json().size(), 1u);
    // The date forms the client writes and reads.
    for (const char *date : {"2024-05-01", "2024-05-01T00:00:00.000", "2024-05-01 08:30", "2024-05-01T00:00:00.000123",
                             "2024-05-01T00:00:00Z", "2024-02-29T00:00:00+02:00"})
        EXPECT_EQ(post("/employees/e-1/transactions", with(with(t, "id", date), "date", date)).status, 201) << date;
    // A well-formed record for an unknown employee is 404, whereas the case above with no employee
    // at all is 400.
    EXPECT_EQ(post("/employees/attendance", with(a, "employeeId", "e-9")).status, 404);
}

TEST_F(StaffTest, OneAttendanceRecordPerEmployeeAndDay)
{
    ASSERT_EQ(post("/employees", employee("e-1", "أحمد")).status, 201);
    ASSERT_EQ(post("/employees", employee("e-2", "هدى")).status, 201);
    // Three records that may stand side by side: two days of e-1, and the day of a-1 again for
    // e-2. The rule is about the pair of employee and day, not about the day alone.
    ASSERT_EQ(post("/employees/attendance", day("a-1", "e-1", "2024-05-02T00:00:00.000", 1)).status, 201);
    ASSERT_EQ(post("/employees/attendance", day("a-2", "e-1", "2024-04-30T00:00:00.000", 1)).status, 201);
    ASSERT_EQ(post("/employees/attendance", day("a-3", "e-2", "2024-05-02T00:00:00.000", 1)).status, 201);

    // A second POST of the same day (an absence recorded from the list, say) updates the
    // day's record under its stored id instead of adding a second one.
    Json again = day("a-new", "e-1", "2024-05-02T00:00:00.000", 0);
    // A second changed field shows that the update takes the new values of the record and not just
    // its presence.
    again["deduction"] = 50.0;
    const Reply second = post("/employees/attendance", again);
    // The status is 201 although no record was added, so a caller learns of the update from the id
    // in the reply: a-1, not the a-new it sent.
    ASSERT_EQ(second.status, 201);
    EXPECT_EQ(second.json()["id"], "a-1");
    Json history = get("/employees/e-1/attendance").json();
    // Two records, not three, with 30 April before 2 May. The record of a-1 is therefore at index
    // 1, which the checks below rely on.
    EXPECT_EQ(idsOf(history), (std::vector<std::string>{"a-2", "a-1"}));
    EXPECT_EQ(history[1]["isPresent"], 0);
    EXPECT_EQ(history[1]["deduction"], 50.0);
    EXPECT_EQ(get("/employees/e-2/attendance").json()[0]["isPresent"], 1) << "another employee's day is apart";

    // The attendance screen's toggle: PUT to the record's id.
    Json toggled = history[1];
    // The toggle starts from the stored record, so it still carries the deduction of 50.0, and the
    // comparison after the PUT covers that too.
    toggled["isPresent"] = 1;
    ASSERT_EQ(put("/employees/attendance/a-1", toggled).status, 200);
    EXPECT_EQ(get("/employees/e-1/attendance").json()[1], toggled);

    // Moving a record onto a day that has one is refused; the two records stay as they were.
    Json moved = toggled;
    moved["date"] = "2024-04-30T00:00:00.000";
    const Reply clash = put("/employees/attendance/a-1", moved);
    EXPECT_EQ(clash.status, 409);
    // The wording itself is checked, so a change of the server's message has to be made here as
    // well.
    EXPECT_EQ(clash.body, "يوجد سجل حضور لهذا الموظف في نفس اليوم");
    EXPECT_EQ(get("/employees/e-1/attendance").json()[1], toggled);
    // 3 May is free, so the same move succeeds and the record keeps its id. The order of the list
    // stays the same, as 3 May is still after 30 April.
    moved["date"] = "2024-05-03T00:00:00.000";
    ASSERT_EQ(put("/employees/attendance/a-1", moved).status, 200);
    EXPECT_EQ(idsOf(get("/employees/e-1/attendance").json()), (std::vector<std::string>{"a-2", "a-1"}));
    // PUT does not create: an id that was not stored is 404, even with a valid body.
    EXPECT_EQ(put("/employees/attendance/a-9", moved).status, 404);
}

// A database of the first schema version (no staff tables) is brought up to date on start.
TEST_F(StaffTest, AnOlderDatabaseGainsTheStaffTables)
{
    // Saved while the schema is current, so that the count after the restart shows old data
    // surviving the upgrade.
    ASSERT_EQ(post("/books", book("b-1", "كتاب", 3)).status, 201);
    // The server has to let go of the database before the test opens the file and rewrites its
    // tables.
    stopServer();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir / "main.sqlite3").c_str(), &db), SQLITE_OK);
    // Takes the schema backwards by hand, ending with the version number that makes the next start
    // treat the file as an old one. Indexes go before the column, since SQLite will not drop a
    // column that an index still uses. A table or column added to the schema later should be
    // undone here too, or the file is no longer a true version 1.
    ASSERT_EQ(sqlite3_exec(
                  db,
                  (std::string(kDocumentsBeforeEntryIds)
                   + "DROP TABLE employees; DROP TABLE employee_transactions; DROP TABLE attendance;"
                     "DROP TABLE house_movements; DROP TABLE bank_movements; DROP TABLE journal_lines;"
                     "DROP TABLE journal_entries; DROP TABLE accounts;"
                     "ALTER TABLE users DROP COLUMN tokens_valid_after; ALTER TABLE users DROP COLUMN kept_token_id;"
                     "DROP INDEX client_movements_date; DROP INDEX clients_flag; ALTER TABLE clients DROP COLUMN flag;"
                     "UPDATE schema_version SET version = 1;")
                      .c_str(),
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the server starts, so that the test's connection cannot get in the way of the
    // upgrade.
    sqlite3_close(db);

    startServer();
    // The login also reads the users table, which has just lost two of its columns.
    token = login("admin", kAdminPassword);
    EXPECT_EQ(get("/books").json().size(), 1u);
    ASSERT_EQ(post("/employees", employee("e-1", "أحمد")).status, 201);
    ASSERT_EQ(post("/employees/attendance", day("a-1", "e-1", "2024-05-02T00:00:00.000", 1)).status, 201);
    // A second record for the same day is accepted and the count stays at one, so the rule of one
    // record per day holds in an upgraded database as well.
    ASSERT_EQ(post("/employees/attendance", day("a-2", "e-1", "2024-05-02T00:00:00.000", 0)).status, 201);
    EXPECT_EQ(get("/employees/e-1/attendance").json().size(), 1u);
}
