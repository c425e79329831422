#include "domain/money.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Money {

QString fixed(double value, int decimals)
{
    if (!std::isfinite(value)) value = 0;
    decimals = std::max(0, decimals);
    const bool negative = value < 0;
    // Shortest digits that read back as the same double, in fixed notation.
    const QString shortest = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = shortest.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? shortest : shortest.left(point);
    QString fraction = point < 0 ? QString() : shortest.mid(point + 1);

    bool roundUp = false;
    if (fraction.size() > decimals) {
        roundUp = fraction.at(decimals) >= QLatin1Char('5');
        fraction.truncate(decimals);
    }
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'));

    // Add one unit in the last kept place, carrying through the fraction into the whole part.
    QString digits = whole + fraction;
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) digits.prepend(QLatin1Char('1'));
    }
    whole = digits.left(digits.size() - decimals);
    fraction = digits.right(decimals);

    QString result = whole;
    if (decimals > 0) result += QLatin1Char('.') + fraction;
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    if (negative && !zero) result.prepend(QLatin1Char('-'));
    return result;
}

double round(double value, int decimals)
{
    // A whole amount (most prices, costs and quantities) is already rounded: skip the written
    // form, which a list of thousands pays per value. Adding 0.0 turns -0 into 0, as the
    // written form does.
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) return value + 0.0;
    return fixed(value, decimals).toDouble();
}

QString plain(double value, int maxDecimals)
{
    QString text = fixed(value, maxDecimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

QString shortest(double value)
{
    if (!std::isfinite(value) || value == 0) return QStringLiteral("0.0");
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString signedFixed(double value, int decimals)
{
    QString text = fixed(value, decimals);
    // The isolate keeps the minus in front of the digits and, unlike a bare mark, leaves the
    // direction of the text around it alone.
    if (text.startsWith(QLatin1Char('-'))) text = QChar(leftToRightIsolate) + text + QChar(popDirectionalIsolate);
    return text;
}

QString amountCell(double value, int decimals)
{
    const QString text = signedFixed(value, decimals);
    const bool zero = std::none_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    return zero ? QStringLiteral("-") : text;
}

} // namespace Money
