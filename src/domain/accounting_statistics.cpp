/*
 * Turns trial-balance rows into display rows, one for one and in the same order. rowOf works out
 * one account and read applies it to the list. Values that could not be read travel along as keys
 * inside each row, and firstUnreadable later turns the first such key into an exception.
 */
#include "domain/accounting_statistics.h"

#include "domain/accounting_rules.h"
#include "domain/money.h"
#include "models/app_exception.h"

namespace AccountingStatistics {

int typeToIndex(const QString &label)
{
    if (label == QStringLiteral("الخصوم")) return 1;
    if (label == QStringLiteral("حقوق الملكية")) return 2;
    if (label == QStringLiteral("الإيرادات")) return 3;
    if (label == QStringLiteral("المصروفات")) return 4;
    // rowOf uses the result as an index into allAccountTypes(), so these numbers must follow that
    // list's order.
    return 0;
}

Row rowOf(const TrialBalance::Row &account)
{
    Row out;
    out.name = account.name.isEmpty() ? QStringLiteral("بدون اسم") : account.name;
    out.code = account.code;
    out.unreadable = account.unreadable;
    if (account.notTexts.contains(QLatin1String("type"))) {
        // Appended after the amount keys, so firstUnreadable reports a bad amount before a bad
        // type.
        out.unreadable.append(QStringLiteral("type"));
    } else {
        out.type = allAccountTypes().at(typeToIndex(account.type));
        out.nature = AccountingRules::natureLabel(*out.type);
    }
    out.balance = account.amounts.debit - account.amounts.credit;
    if (!account.unreadable.isEmpty()) {
        out.balanceText = QStringLiteral("-");
        return out;
    }
    const double whole = Money::round(out.balance, 0);
    out.balanceText = Money::signedFixed(whole, 0) + QStringLiteral(" ج.م");
    // The sign is read after rounding: -0.4 becomes zero and is not negative, -0.6 becomes -1 and
    // is.
    out.negative = whole < 0;
    return out;
}

QList<Row> read(const QList<TrialBalance::Row> &trialBalance)
{
    QList<Row> rows;
    rows.reserve(trialBalance.size());
    for (const TrialBalance::Row &account : trialBalance)
        rows.append(rowOf(account));
    return rows;
}

std::optional<FormatException> firstUnreadable(const QList<Row> &rows)
{
    for (const Row &row : rows) {
        if (row.unreadable.isEmpty()) continue;
        const QString &key = row.unreadable.first();
        return key == QLatin1String("type") ? TrialBalance::notAText(key) : TrialBalance::notANumber(key);
    }
    return std::nullopt;
}

QString printedNature(const Row &row)
{
    return row.type && AccountingRules::hasDebitNature(*row.type) ? QStringLiteral("مدين") : QStringLiteral("دائن");
}

} // namespace AccountingStatistics
