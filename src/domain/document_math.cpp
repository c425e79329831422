/*
 * Turns typed texts and document figures into the amounts shown, printed and saved. Texts go
 * through readNumber, so what is not a finite number never reaches the arithmetic as one. Document
 * totals and currency amounts are rounded at fixed steps by roundHalfAway, while discount rows and
 * shares stay unrounded. The functions share no state and can be called in any order.
 */
#include "domain/document_math.h"

#include "domain/money.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace DocumentMath {

double roundHalfAway(double x)
{
    // An infinity or NaN would otherwise spread through every later step of a total.
    if (!std::isfinite(x)) return 0;
    // std::round is exact; floor(x + 0.5) would give 1 for 0.49999999999999994.
    const double r = std::round(x);
    // -0.4 rounds to -0.0, which equals 0 and would show as "-0" in some texts.
    return r == 0 ? 0.0 : r; // no negative zero
}

NetTotal netTotal(double linesTotal, double cashDiscount, double percentDiscount)
{
    // Each step starts from rounded figures, so the percentage is rounded before it is applied:
    // 1000 at 12.5 % uses 13 and gives 870, not 875.
    NetTotal t{};
    t.total = roundHalfAway(linesTotal);
    t.cashDiscount = roundHalfAway(cashDiscount);
    t.percentDiscount = roundHalfAway(percentDiscount);
    t.afterCash = roundHalfAway(t.total - t.cashDiscount);
    t.net = roundHalfAway(t.afterCash - (t.percentDiscount / 100.0) * t.afterCash);
    // Only the net is floored; 100 less 150 cash keeps afterCash at -50.
    if (t.net < 0) t.net = 0;
    return t;
}

namespace {
double factor(double f)
{
    return (!std::isfinite(f) || f == 0) ? 1.0 : f;
}
}

double currencyAmount(double amount, double multiplyBy, double divideBy)
{
    return roundHalfAway((amount * factor(multiplyBy)) / factor(divideBy));
}

std::optional<double> screenDiscount(double total, double net)
{
    const double amount = total - net;
    // Written as a negation so that a NaN difference gives no row either.
    if (!(amount > 0)) return std::nullopt;
    return amount;
}

PrintedDiscount printedDiscount(double total, double net)
{
    PrintedDiscount d;
    d.amount = total - net;
    // 4 off 1000 is 0.4 %, rounds to 0 and hides the row, while screenDiscount still gives 4.
    d.percent = total > 0 ? int(Money::round(d.amount / total * 100, 0)) : 0;
    d.shown = d.amount > 0 && d.percent > 0;
    return d;
}

double returnCurrencyNet(double currencyReturnTotal, double cashDiscount, double percentDiscount, double multiplyBy,
                         double divideBy)
{
    double c = roundHalfAway(cashDiscount);
    const double d = std::isfinite(divideBy) ? divideBy : 1;
    const double m = std::isfinite(multiplyBy) ? multiplyBy : 1;
    // The divisor wins when both factors exceed 1. The converted discount is not rounded by
    // itself: 30 at 1/50 is 0.6, and 10 less 0.6 becomes 9.
    if (d > 1)
        c = c / d;
    else if (m > 1)
        c = c * m;
    const double p = roundHalfAway(percentDiscount);
    const double a = roundHalfAway(currencyReturnTotal - c);
    double x = a - p / 100.0 * a;
    if (x < 0) x = 0;
    return roundHalfAway(x);
}

int remainingReturnable(int sold, int alreadyReturned)
{
    return std::max(0, sold - alreadyReturned);
}

double cashDiscountShare(double cashDiscount, double returnTotal, double invoiceTotal)
{
    if (!(invoiceTotal > 0)) return cashDiscount;
    const double share = cashDiscount * returnTotal / invoiceTotal;
    // std::clamp needs its bounds in order, hence min and max around 0 for either sign. Returning
    // 500 of a 400 invoice with 50 off gives 62.5, held to 50.
    return std::clamp(share, std::min(0.0, cashDiscount), std::max(0.0, cashDiscount));
}

bool isBelowCost(double price, double percentDiscount, double cost)
{
    return price * (1 - percentDiscount / 100.0) < cost;
}

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double readNumberOr(const QString &text, double fallback)
{
    return readNumber(text).value_or(fallback);
}

std::optional<QString> discountRule(const QString &cashText, const QString &percentText)
{
    const std::optional<double> cash = readNumber(cashText);
    if (cash && *cash < 0) return QStringLiteral("الخصم النقدي لا يمكن أن يكون أقل من صفر.");
    const std::optional<double> percent = readNumber(percentText);
    if (percent && (*percent < 0 || *percent > 100)) return QStringLiteral("نسبة الخصم يجب أن تكون من 0 إلى 100.");
    return std::nullopt;
}

std::optional<int> readWhole(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok);
    // The pattern passes any number of digits; one too large for int, such as 3000000000, ends
    // here.
    if (!ok) return std::nullopt;
    return value;
}

double readFactor(const QString &text)
{
    const double f = readNumberOr(text, 1);
    return f == 0 ? 1.0 : f;
}

bool isEgyptianMobile(const QString &phone)
{
    // The text is not trimmed, so a blank before or after the digits fails.
    static const QRegularExpression pattern(QStringLiteral("^01[0125][0-9]{8}$"));
    return pattern.match(phone).hasMatch();
}

} // namespace DocumentMath
