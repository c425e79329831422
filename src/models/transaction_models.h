#pragma once
// Money movements: on a client's or supplier's account (written by the server, only read
// here) and in the house treasury. Keys are read in one spelling only.
#include "models/json_write.h"
#include <QJsonObject>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingTransaction
{
    QString id;
    QString clientId;
    QString type; // an Arabic kind such as "فاتورة مبيعات" or "قبض"
    double amount = 0;
    QString date;
    QString description;
    std::optional<QString> currencyName;
    bool isCash = false;

    // "id" is required. Unlike the other records, "isCash" is also true for JSON true and
    // the text "1". "balanceAfter" must be a number when present but is not kept.
    static PublishingTransaction fromMap(const QJsonObject &map);
    static PublishingTransaction fromRecord(const JsonRead::Record &record);

    bool operator==(const PublishingTransaction &) const = default;
};

struct HouseTransaction
{
    QString id;
    QString type; // "إيراد" (income) or "مصاريف" (expense)
    double amount = 0;
    QString date;
    QString description;
    double balanceAfter = 0; // as the server reports it; new movements send 0
    std::optional<QString> currencyName;
    std::optional<QString> accountId;
    std::optional<QString> clientId;
    std::optional<QString> clientName; // key "clientname" both ways

    // "id" is required.
    static HouseTransaction fromMap(const QJsonObject &map);
    static HouseTransaction fromRecord(const JsonRead::Record &record);
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const HouseTransaction &) const = default;
};

// A manual bank deposit or withdrawal.
struct BankDirectTransaction
{
    std::optional<QString> accountId{}; // an account of the chart of accounts
    QString accountIdentity{}; // "client", "supplier", "misc" or "expense"
    double amount = 0;
    std::optional<QString> clientId{};
    QString date{}; // "yyyy-MM-dd HH:mm"
    bool isRevenue = false; // true for a deposit
    QString statement{};
    QString id{}; // a new movement's id (kept by its form); empty: a new one

    // The map sent to the server: its keys in order ("description" always empty, a missing
    // account or client as null), the amount as a real (10.0).
    JsonWrite::Object toJson() const;
};
