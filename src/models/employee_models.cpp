/*
 * Turns the server's JSON objects into staff records and back. The fromMap() functions take either
 * spelling of a key where two are listed and throw when a required field is missing or a value has
 * the wrong kind; the toJson() functions write the camel-case spelling alone. toMap() goes through
 * toJson(), so the two outputs cannot drift apart.
 */
#include "models/employee_models.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;

Employee Employee::fromMap(const QJsonObject &map)
{
    Employee employee;
    employee.id = requiredText(map, "id");
    employee.name = text(map, "name");
    employee.job = text(map, "job");
    employee.phone = text(map, "phone");
    employee.address = text(map, "address");
    // Lenient: the server has stored hire dates that are not dates at all.
    const std::optional<QString> hired = optionalText(map, {"hireDate", "hiredate"});
    // Two lenient cases meet here: no hire date, and a text that parseIsoDateTime() refuses. A
    // number in the field has already thrown in optionalText().
    const std::optional<QDateTime> parsed = hired ? parseIsoDateTime(*hired) : std::nullopt;
    employee.hireDate = parsed ? *parsed : QDateTime::currentDateTime();
    employee.dailyWage = real(map, {"dailyWage", "dailywage"});
    employee.monthlySalary = real(map, {"monthlySalary", "monthlysalary"});
    employee.type = text(map, "type", QStringLiteral("daily"));
    employee.division = text(map, "division", QStringLiteral("printing"));
    return employee;
}

JsonWrite::Object Employee::toJson() const
{
    // The hire date keeps its time of day here, unlike the dates of movements and attendance,
    // which are cut to local midnight.
    return JsonWrite::Object{
        {"id", id},
        {"name", name},
        {"job", job},
        {"phone", phone},
        {"address", address},
        {"hireDate", JsonWrite::isoDateTime(hireDate)},
        {"dailyWage", dailyWage},
        {"monthlySalary", monthlySalary},
        {"type", type},
        {"division", division},
    };
}

EmployeeTransaction EmployeeTransaction::fromMap(const QJsonObject &map)
{
    EmployeeTransaction movement;
    movement.id = requiredText(map, "id");
    movement.employeeId = requiredText(map, {"employeeId", "employeeid"});
    movement.type = text(map, "type");
    movement.amount = real(map, "amount");
    // Strict, unlike the hire date: a movement without a readable date throws and yields no
    // record.
    movement.date = requiredDateTime(map, "date");
    movement.description = text(map, "description");
    movement.division = text(map, "division", QStringLiteral("publishing"));
    return movement;
}

JsonWrite::Object EmployeeTransaction::toJson() const
{
    return JsonWrite::Object{
        {"id", id},
        {"employeeId", employeeId},
        {"type", type},
        {"amount", amount},
        {"date", JsonWrite::isoLocalMidnight(date)},
        {"description", description},
        {"division", division},
    };
}

Attendance Attendance::fromMap(const QJsonObject &map)
{
    Attendance day;
    day.id = requiredText(map, "id");
    day.employeeId = requiredText(map, {"employeeId", "employeeid"});
    day.date = requiredDateTime(map, "date");
    // A JSON true does not count as present: flag() accepts the number 1 alone and reads anything
    // else, or nothing, as false without throwing.
    day.isPresent = flag(map, {"isPresent", "ispresent"});
    day.overtime = real(map, "overtime");
    day.deduction = real(map, "deduction");
    day.dailyWageAtTime = real(map, {"dailyWageAtTime", "dailywageattime"});
    day.isPaid = flag(map, {"isPaid", "ispaid"});
    day.division = text(map, "division", QStringLiteral("printing"));
    return day;
}

JsonWrite::Object Attendance::toJson() const
{
    // The flags go out as numbers because fromMap() would read a JSON true back as false.
    return JsonWrite::Object{
        {"id", id},
        {"employeeId", employeeId},
        {"date", JsonWrite::isoLocalMidnight(date)},
        {"isPresent", JsonWrite::flag(isPresent)},
        {"overtime", overtime},
        {"deduction", deduction},
        {"dailyWageAtTime", dailyWageAtTime},
        {"isPaid", JsonWrite::flag(isPaid)},
        {"division", division},
    };
}

QJsonObject Employee::toMap() const
{
    return toJson().toMap();
}

QJsonObject EmployeeTransaction::toMap() const
{
    return toJson().toMap();
}

QJsonObject Attendance::toMap() const
{
    return toJson().toMap();
}
