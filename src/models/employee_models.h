#pragma once
// Staff records: an employee, a money movement of an employee, and one day's attendance.
// They reach the readers as the server sent them, so the readers accept the server's
// lower-case spellings themselves. Dates are ISO-8601 texts on the wire.
#include "models/json_write.h"
#include <QDateTime>
#include <QJsonObject>
#include <QString>

struct Employee
{
    QString id;
    QString name;
    QString job;
    QString phone;
    QString address;
    QDateTime hireDate;
    double dailyWage = 0;
    double monthlySalary = 0;
    QString type; // "daily" or "monthly"
    QString division; // "publishing" for everything this application creates

    // "id" is required. A hire date that is missing or no ISO-8601 text reads as now; one
    // that is not a text fails. type defaults to "daily", division to "printing".
    static Employee fromMap(const QJsonObject &map);
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const Employee &) const = default;
};

struct EmployeeTransaction
{
    QString id;
    QString employeeId;
    QString type; // "خصم", "إضافة", "سلفة" or "غياب"
    double amount = 0;
    QDateTime date;
    QString description;
    QString division;

    // "id", "employeeId" and an ISO-8601 "date" are required; division defaults to
    // "publishing".
    static EmployeeTransaction fromMap(const QJsonObject &map);
    // "date" goes out as local midnight of the stored day.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const EmployeeTransaction &) const = default;
};

struct Attendance
{
    QString id;
    QString employeeId;
    QDateTime date;
    bool isPresent = false;
    double overtime = 0;
    double deduction = 0;
    double dailyWageAtTime = 0;
    bool isPaid = false;
    QString division;

    // "id", "employeeId" and an ISO-8601 "date" are required; flags are true only for the
    // number 1; division defaults to "printing".
    static Attendance fromMap(const QJsonObject &map);
    // "date" goes out as local midnight of the stored day, flags as 1 and 0.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const Attendance &) const = default;
};
