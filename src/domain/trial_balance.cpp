/*
 * Reads the JSON rows of a trial balance into accounts, adds up their debits and credits, and
 * words the card shown when two totals disagree. Reading a bad row does not stop anything: the
 * value becomes 0 or an empty text and its key stays in the row, for the callers that want to turn
 * it into a FormatException. Sums stay in doubles, and only the comparison of two totals goes
 * through whole piastres. The Imbalance it yields then gives both cards their amount and their
 * side.
 */
#include "domain/trial_balance.h"

#include "domain/money.h"
#include "models/app_exception.h"

#include <QJsonValue>
#include <cmath>

namespace TrialBalance {

namespace {

// The first present of `keys`; an unreadable value is recorded under its key and reads 0.
double amountUnder(const QJsonObject &row, std::initializer_list<const char *> keys, QStringList &unreadable)
{
    // The first key that is present and not null settles the result, even if it is unreadable.
    // With "totalDebit" holding "abc" and "debit" holding 5, the amount is 0 and "totalDebit" is
    // recorded; the 5 is not tried.
    for (const char *key : keys) {
        const QJsonValue value = row.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) continue;
        if (value.isDouble()) return value.toDouble();
        if (value.isString()) {
            bool ok = false;
            const double number = value.toString().trimmed().toDouble(&ok);
            if (ok && std::isfinite(number)) return number;
        }
        unreadable.append(QLatin1String(key));
        return 0;
    }
    // An amount missing under all its keys is no error: it is 0 and leaves nothing in
    // `unreadable`.
    return 0;
}

// `required` changes only what is recorded, never the text returned. A number is not converted: a
// "code" of 101 gives an empty text and an entry in notTexts, which is the only way to tell it
// from a code that was really empty.
QString textUnder(const QJsonObject &row, const char *key, QStringList &notTexts, bool required = false)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (value.isString()) return value.toString();
    if (required || !(value.isUndefined() || value.isNull())) notTexts.append(QLatin1String(key));
    return QString();
}

QString hundredths(qint64 piastres)
{
    return Money::fixed(double(piastres) / 100.0, 2);
}

} // namespace

Row readRow(const QJsonObject &row)
{
    Row out;
    out.id = textUnder(row, "id", out.notTexts, true);
    out.code = textUnder(row, "code", out.notTexts);
    out.name = textUnder(row, "name", out.notTexts);
    out.type = textUnder(row, "type", out.notTexts);
    out.parentId = textUnder(row, "parentid", out.notTexts);
    // Debit is read before credit because firstUnreadable reports the first entry of `unreadable`.
    out.amounts.debit = amountUnder(row, {"totalDebit", "totaldebit", "debit"}, out.unreadable);
    out.amounts.credit = amountUnder(row, {"totalCredit", "totalcredit", "credit"}, out.unreadable);
    return out;
}

QList<Row> read(const QList<QJsonObject> &rows)
{
    QList<Row> out;
    out.reserve(rows.size());
    for (const QJsonObject &row : rows)
        out.append(readRow(row));
    return out;
}

std::optional<FormatException> firstUnreadable(const QList<Row> &rows)
{
    for (const Row &row : rows)
        if (!row.unreadable.isEmpty()) return notANumber(row.unreadable.first());
    return std::nullopt;
}

FormatException notANumber(const QString &key)
{
    return FormatException(QStringLiteral("Trial-balance \"%1\" is not a number").arg(key));
}

FormatException notAText(const QString &key)
{
    return FormatException(QStringLiteral("Trial-balance \"%1\" is not a text").arg(key));
}

Amounts totals(const QList<Row> &rows)
{
    Amounts sum;
    for (const Row &row : rows) {
        sum.debit += row.amounts.debit;
        sum.credit += row.amounts.credit;
    }
    return sum;
}

ShownRow shownRow(const Row &row)
{
    const Amounts &amounts = row.amounts;
    // The test is on the two amounts, not on their difference: 500 against 500 is still shown in
    // full. Unreadable amounts are 0 here, so a row with nothing else also shows as dashes.
    if (amounts.debit == 0 && amounts.credit == 0)
        return ShownRow{QString(), QString(), QStringLiteral("-"), QStringLiteral("-")};
    return ShownRow{row.code, row.name, Money::amountCell(amounts.debit), Money::amountCell(amounts.credit)};
}

QString printedAmount(double amount)
{
    return Money::amountCell(amount);
}

qint64 piastres(double amount)
{
    // The product can fall just under the whole number: 1.15 * 100 gives 114.99999999999999.
    // llround makes that 115, where a plain cast would give 114.
    return std::llround(Money::round(amount, 2) * 100.0);
}

QString Imbalance::amountText() const
{
    return hundredths(differencePiastres) + QStringLiteral(" ج.م");
}

std::optional<Imbalance> imbalance(double firstTotal, double secondTotal)
{
    // Each total is rounded by itself and the subtraction is done in integers, so the small errors
    // of summing doubles do not reach the comparison. 1000.01 against 1000.00 gives 1 and counts
    // as balanced; 1000.02 gives 2 and does not.
    const qint64 difference = piastres(firstTotal) - piastres(secondTotal);
    if (difference <= 1 && difference >= -1) return std::nullopt;
    // The size is kept without its sign and the direction only in firstIsGreater, so the cards can
    // print the amount as it is.
    return Imbalance{difference < 0 ? -difference : difference, difference > 0};
}

namespace Card {

QString title()
{
    return QStringLiteral("خطأ محاسبي جسيم: عدم توازن!");
}

QString explanation()
{
    return QStringLiteral("تنبيه: ميزان المراجعة لا يتزن. مجموع المدين لا يساوي مجموع الدائن، وهذا يشير إلى وجود "
                          "خلل في تسجيل القيود أو ترحيل الأرصدة.");
}

QString sideText(const Imbalance &imbalance)
{
    // Names the side that is short, not the larger one: debit above credit points to the credit
    // side. suggestion must choose the same way.
    return imbalance.firstIsGreater ? QStringLiteral("الجانب الدائن (Credit)")
                                    : QStringLiteral("الجانب المدين (Debit)");
}

QString suggestion(const Imbalance &imbalance)
{
    // Adding the printed amount to the account type named here closes the gap: debit 1000.02
    // against credit 1000.00 asks for 0.02 on a credit account.
    return QStringLiteral("يجب مراجعة آخر قيود اليومية المدخلة والتأكد من أن كل قيد متوازن داخلياً. لتحقيق التوازن "
                          "فورياً، يجب إضافة مبلغ ")
           + hundredths(imbalance.differencePiastres) + QStringLiteral(" ج.م إلى ")
           + (imbalance.firstIsGreater ? QStringLiteral("أحد الحسابات الدائنة (مثل إيرادات متنوعة)")
                                       : QStringLiteral("أحد الحسابات المدينة (مثل مصروفات متنوعة)"))
           + QStringLiteral(" أو التحقق من حساب الأرباح والخسائر.");
}

} // namespace Card

namespace BalanceSheetCard {

QString title()
{
    return QStringLiteral("خطأ في توازن الميزانية العمومية!");
}

QString explanation()
{
    return QStringLiteral("تنبيه: إجمالي الأصول لا يتساوى مع إجمالي الخصوم وحقوق الملكية. هذا الخطأ يعني وجود خلل في "
                          "ترحيل صافي الربح أو وجود قيود غير متزنة.");
}

QString sideText(const Imbalance &imbalance)
{
    // As in the other card, the smaller side is named: assets above the rest point to liabilities
    // and equity.
    return imbalance.firstIsGreater ? QStringLiteral("الخصوم وحقوق الملكية") : QStringLiteral("الأصول");
}

QString suggestion(const Imbalance &imbalance)
{
    // The line breaks at the end of the first two pieces make the three lines; everything from the
    // third piece on stays on one line.
    return QStringLiteral("1. تأكد من توازن ميزان المراجعة أولاً.\n")
           + QStringLiteral("2. تحقق من ترحيل \"صافي ربح الفترة\" بشكل صحيح إلى الميزانية.\n")
           + QStringLiteral("3. في حال استمرار الخطأ، يجب إضافة قيد تسوية بقيمة ")
           + hundredths(imbalance.differencePiastres) + QStringLiteral(" ج.م في ")
           + (imbalance.firstIsGreater ? QStringLiteral("حقوق الملكية (مثل حساب الأرباح)")
                                       : QStringLiteral("الأصول (مثل حساب البنك أو العهد)"))
           + QStringLiteral(".");
}

} // namespace BalanceSheetCard

} // namespace TrialBalance
