#include "domain/accounting_rules.h"

#include "domain/money.h"
#include "models/app_exception.h"
#include "models/json_read.h"

namespace AccountingRules {

bool hasDebitNature(AccountType type)
{
    return type == AccountType::asset || type == AccountType::expense;
}

bool fitsSide(AccountType type, bool debitSide)
{
    return hasDebitNature(type) == debitSide;
}

QString natureLabel(AccountType type)
{
    return hasDebitNature(type) ? QStringLiteral("مدين") : QStringLiteral("دائن");
}

bool isManualEntry(const JournalEntry &entry)
{
    return !entry.referenceType || entry.referenceType->isEmpty() || *entry.referenceType == QLatin1String("manual");
}

bool isEditableEntry(const JournalEntry &entry)
{
    return isManualEntry(entry) && entry.items.size() == 2;
}

int typeToIndex(const QJsonValue &type)
{
    if (type.isUndefined() || type.isNull())
        return 0;
    if (!type.isString())
        throw FormatException(QStringLiteral("Trial-balance \"type\" is not a text"));
    const QString label = type.toString();
    if (label == QStringLiteral("الخصوم")) return 1;
    if (label == QStringLiteral("حقوق الملكية")) return 2;
    if (label == QStringLiteral("الإيرادات")) return 3;
    if (label == QStringLiteral("المصروفات")) return 4;
    return 0;
}

QJsonObject activityRow(const QJsonObject &row)
{
    auto orDefault = [&row](const char *key, const QJsonValue &fallback) {
        const QJsonValue value = row.value(QLatin1String(key));
        return value.isUndefined() ? fallback : value;
    };
    return QJsonObject{{QStringLiteral("id"), row.value(QStringLiteral("id"))},
                       {QStringLiteral("code"), orDefault("code", QString())},
                       {QStringLiteral("name"), orDefault("name", QString())},
                       {QStringLiteral("type"), typeToIndex(row.value(QStringLiteral("type")))},
                       {QStringLiteral("totalDebit"), orDefault("debit", 0)},
                       {QStringLiteral("totalCredit"), orDefault("credit", 0)},
                       {QStringLiteral("initialBalance"), 0},
                       {QStringLiteral("transactionCount"), 1}};
}

StatisticsRow statisticsRow(const QJsonObject &row)
{
    StatisticsRow out;
    const std::optional<QString> name = JsonRead::optionalText(row, "name");
    out.name = name ? *name : QStringLiteral("بدون اسم");
    out.code = JsonRead::text(row, "code");
    const QJsonValue type = row.value(QStringLiteral("type"));
    if (JsonRead::isWholeNumber(type) && type.toInteger() >= 0 && type.toInteger() < allAccountTypes().size()) {
        out.type = allAccountTypes().at(type.toInteger());
        out.nature = natureLabel(*out.type);
    }
    const QJsonValue count = row.value(QStringLiteral("transactionCount"));
    out.movements = count.isString() ? count.toString()
                    : count.isDouble() ? QString::number(count.toDouble(), 'g', 15)
                                       : QString();
    out.balance = JsonRead::real(row, "initialBalance") + JsonRead::real(row, "totalDebit")
                  - JsonRead::real(row, "totalCredit");
    const double whole = Money::round(out.balance, 0);
    out.balanceText = Money::fixed(whole, 0) + QStringLiteral(" ج.م");
    out.negative = whole < 0;
    return out;
}

} // namespace AccountingRules
