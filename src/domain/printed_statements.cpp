#include "domain/printed_statements.h"

#include <QJsonValue>

namespace PrintedStatements {

Column columnOf(const QString &type)
{
    if (type == QStringLiteral("فاتورة مبيعات") || type == QStringLiteral("مرتجع مشتريات") || type == QStringLiteral("صرف"))
        return Column::Debit;
    if (type == QStringLiteral("فاتورة مشتريات") || type == QStringLiteral("مرتجع مبيعات") || type == QStringLiteral("قبض"))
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
        if (m.type == QStringLiteral("إيراد")) s.income += m.amount;
        else if (m.type == QStringLiteral("مصاريف")) s.expenses += m.amount;
    }
    return s;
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
