#include "domain/printed_statements.h"

#include "domain/money.h"

#include <QJsonValue>
#include <cmath>

namespace PrintedStatements {

Column columnOf(const QString &type)
{
    if (type == QStringLiteral("فاتورة مبيعات") || type == QStringLiteral("مرتجع مشتريات")
        || type == QStringLiteral("صرف"))
        return Column::Debit;
    if (type == QStringLiteral("فاتورة مشتريات") || type == QStringLiteral("مرتجع مبيعات")
        || type == QStringLiteral("قبض"))
        return Column::Credit;
    return Column::None;
}

Sums accountSums(const QList<QJsonObject> &rows)
{
    Sums s;
    for (const QJsonObject &r : rows) {
        const QJsonValue amount = r.value(QStringLiteral("amount"));
        const double value = amount.isDouble() ? amount.toDouble() : 0;
        switch (columnOf(r.value(QStringLiteral("type")).toString())) {
        case Column::Debit: s.debit += value; break;
        case Column::Credit: s.credit += value; break;
        case Column::None: break;
        }
    }
    return s;
}

TreasurySums treasurySums(const QList<HouseTransaction> &movements)
{
    TreasurySums s;
    for (const HouseTransaction &m : movements) {
        if (m.type == QStringLiteral("إيراد"))
            s.income += m.amount;
        else if (m.type == QStringLiteral("مصاريف"))
            s.expenses += m.amount;
    }
    return s;
}

QString currencyOf(const QJsonObject &row)
{
    const QString currency = row.value(QStringLiteral("currency")).toString();
    return currency.isEmpty() ? PartyStatement::pounds : currency;
}

QStringList currencies(const QList<QJsonObject> &rows)
{
    QStringList out;
    for (const QJsonObject &r : rows)
        if (const QString c = currencyOf(r); !out.contains(c)) out.append(c);
    return out;
}

QStringList currencies(const QList<HouseTransaction> &movements)
{
    QStringList out;
    for (const HouseTransaction &m : movements)
        if (const QString c = PartyStatement::currencyOf(m.currencyName); !out.contains(c)) out.append(c);
    return out;
}

QString figure(double amount, const QString &currency, int decimals)
{
    return Money::fixed(amount, decimals) + QLatin1Char(' ') + currency;
}

QList<CurrencySums> accountSumsByCurrency(const QList<QJsonObject> &rows)
{
    QList<CurrencySums> out;
    for (const QString &c : currencies(rows)) {
        QList<QJsonObject> ofCurrency;
        for (const QJsonObject &r : rows)
            if (currencyOf(r) == c) ofCurrency.append(r);
        out.append({c, accountSums(ofCurrency)});
    }
    return out;
}

QList<PartyStatement::CurrencyTotals> accountBoxByCurrency(const QList<QJsonObject> &rows)
{
    QList<PartyStatement::CurrencyTotals> out;
    for (const QString &c : currencies(rows)) {
        PartyStatement::Totals t;
        for (const QJsonObject &r : rows) {
            if (currencyOf(r) != c) continue;
            const QJsonValue amountValue = r.value(QStringLiteral("amount"));
            const double amount = amountValue.isDouble() ? amountValue.toDouble() : 0;
            const double magnitude = std::isfinite(amount) ? std::abs(amount) : 0;
            (PartyStatement::isDebit(r.value(QStringLiteral("type")).toString(), amount) ? t.dueToUs : t.dueFromUs) +=
                magnitude;
        }
        out.append({c, t});
    }
    return out;
}

QList<CurrencyTreasurySums> treasurySumsByCurrency(const QList<HouseTransaction> &movements)
{
    QList<CurrencyTreasurySums> out;
    for (const QString &c : currencies(movements)) {
        QList<HouseTransaction> ofCurrency;
        for (const HouseTransaction &m : movements)
            if (PartyStatement::currencyOf(m.currencyName) == c) ofCurrency.append(m);
        out.append({c, treasurySums(ofCurrency)});
    }
    return out;
}

QString periodText(const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy/MM/dd")); };
    if (start && end) return QStringLiteral("من ") + day(*start) + QStringLiteral(" إلى ") + day(*end);
    if (start) return QStringLiteral("من ") + day(*start);
    if (end) return QStringLiteral("إلى ") + day(*end);
    return {};
}

QString partyText(const std::optional<QString> &client, const std::optional<QString> &supplier)
{
    if (supplier && !supplier->isEmpty()) return QStringLiteral("المورد: ") + *supplier;
    if (client && !client->isEmpty()) return QStringLiteral("العميل: ") + *client;
    return {};
}

} // namespace PrintedStatements
