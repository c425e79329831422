#pragma once
// What the printed treasury and bank statements compute from the rows they are given (the
// income and expense sums), and the header's period and party lines of every statement.
// The account statement prints the screen's own figures (PartyStatement::Statement).
#include "domain/party_statement.h"
#include "models/transaction_models.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace PrintedStatements {

// Income is typed exactly "إيراد", expenses exactly "مصاريف"; other types count in neither.
struct TreasurySums
{
    double income = 0;
    double expenses = 0;
    double net() const { return income - expenses; }
    bool operator==(const TreasurySums &) const = default;
};
TreasurySums treasurySums(const QList<HouseTransaction> &movements);

// ---- mixed currencies ----
// Sums of different currencies mean nothing together: where the printed rows hold more than
// one currency, every total is given once per currency (in order of first appearance).

QStringList currencies(const QList<HouseTransaction> &movements);
// "500 USD": a whole amount and its currency, or with `decimals` places; a negative amount in
// the signed form, its minus in front of the digits on the right-to-left page.
QString figure(double amount, const QString &currency, int decimals = 0);

struct CurrencyTreasurySums
{
    QString currency;
    TreasurySums sums;
    bool operator==(const CurrencyTreasurySums &) const = default;
};
QList<CurrencyTreasurySums> treasurySumsByCurrency(const QList<HouseTransaction> &movements);

// "من yyyy/MM/dd إلى yyyy/MM/dd", one bound alone, or empty.
QString periodText(const std::optional<QDate> &start, const std::optional<QDate> &end);
// "العميل: name", replaced by "المورد: name" when a supplier is named; empty names count as none.
QString partyText(const std::optional<QString> &client, const std::optional<QString> &supplier);

} // namespace PrintedStatements
