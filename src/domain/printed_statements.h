#pragma once
// What the printed account, treasury and bank statements compute from the rows they are
// given: the debit or credit column of a kind, the column sums, and the header's period and
// party lines.
#include "domain/party_statement.h"
#include "models/transaction_models.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace PrintedStatements {

enum class Column { Debit, Credit, None };
// The account statement's column of a kind; other kinds print in neither.
Column columnOf(const QString &type);

struct Sums
{
    double debit = 0;
    double credit = 0;
    bool operator==(const Sums &) const = default;
};
// Sums of the printed rows' "amount" by their "type" (0 when absent or not a number).
Sums accountSums(const QList<QJsonObject> &rows);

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

// A printed account row's currency: its "currency", or pounds.
QString currencyOf(const QJsonObject &row);
QStringList currencies(const QList<QJsonObject> &rows);
QStringList currencies(const QList<HouseTransaction> &movements);
// "500 USD": a whole amount and its currency, or with `decimals` places.
QString figure(double amount, const QString &currency, int decimals = 0);

struct CurrencySums
{
    QString currency;
    Sums sums;
    bool operator==(const CurrencySums &) const = default;
};
// The totals row's column sums of each currency.
QList<CurrencySums> accountSumsByCurrency(const QList<QJsonObject> &rows);
// The balance box of each currency, by the screen's rule (magnitudes of debit and credit
// rows), so that it matches the screen's per-currency cards.
QList<PartyStatement::CurrencyTotals> accountBoxByCurrency(const QList<QJsonObject> &rows);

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
