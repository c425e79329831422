/*
 * Computes the sums and header lines of printed treasury and bank statements. Rows are grouped by
 * the currency that PartyStatement::currencyOf gives them, and each group is then summed by
 * treasurySums. The period and party lines come out empty when there is nothing to state.
 */
#include "domain/printed_statements.h"

#include "domain/money.h"

namespace PrintedStatements {

// Adds amounts without looking at their currency, so mixed rows must be split first, as
// treasurySumsByCurrency does.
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

QStringList currencies(const QList<HouseTransaction> &movements)
{
    QStringList out;
    for (const HouseTransaction &m : movements)
        if (const QString c = PartyStatement::currencyOf(m.currencyName); !out.contains(c)) out.append(c);
    return out;
}

QString figure(double amount, const QString &currency, int decimals)
{
    return Money::signedFixed(amount, decimals) + QLatin1Char(' ') + currency;
}

QList<CurrencyTreasurySums> treasurySumsByCurrency(const QList<HouseTransaction> &movements)
{
    QList<CurrencyTreasurySums> out;
    // With 500 USD income, 200 EUR expenses and 100 USD expenses, the result is USD (500, 100) and
    // then EUR (0, 200).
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
    // An empty supplier name falls through to the client.
    if (supplier && !supplier->isEmpty()) return QStringLiteral("المورد: ") + *supplier;
    if (client && !client->isEmpty()) return QStringLiteral("العميل: ") + *client;
    return {};
}

} // namespace PrintedStatements
