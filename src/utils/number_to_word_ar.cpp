#include "utils/number_to_word_ar.h"

#include <array>
#include <cmath>
#include <limits>

namespace {
using Table = std::array<const char16_t *, 10>;

constexpr Table units = {u"", u"واحد", u"اثنان", u"ثلاثة", u"أربعة", u"خمسة", u"ستة", u"سبعة", u"ثمانية", u"تسعة"};
constexpr Table teens = {u"عشرة",     u"أحد عشر", u"اثنا عشر", u"ثلاثة عشر",  u"أربعة عشر",
                         u"خمسة عشر", u"ستة عشر", u"سبعة عشر", u"ثمانية عشر", u"تسعة عشر"};
constexpr Table tens = {u"", u"عشرة", u"عشرون", u"ثلاثون", u"أربعون", u"خمسون", u"ستون", u"سبعون", u"ثمانون", u"تسعون"};
constexpr Table hundreds = {u"",        u"مائة",   u"مائتان",  u"ثلاثمائة", u"أربعمائة",
                            u"خمسمائة", u"ستمائة", u"سبعمائة", u"ثمانمائة", u"تسعمائة"};

const QString joiner = QStringLiteral(" و ");
const QString egyptianPound = QStringLiteral("جنيه مصري");

QString word(const Table &table, qint64 index)
{
    return QString::fromUtf16(table[size_t(index)]);
}

// One scale (thousands or millions): the count k, then the four forms of the scale word.
QString scalePart(qint64 k, const QString &one, const QString &two, const QString &few, const QString &many)
{
    if (k == 1) return one;
    if (k == 2) return two;
    if (k <= 10) return NumberToArabicWords::convertGroup(k) + few;
    return NumberToArabicWords::convertGroup(k) + many;
}

// Largest whole amount spelled exactly; larger (or non-finite) amounts are clamped so that
// the conversion never overflows.
constexpr double maxAmount = 1e15;
}

QString NumberToArabicWords::convertGroup(qint64 n)
{
    if (n < 0) {
        if (n == std::numeric_limits<qint64>::min()) ++n;
        return QStringLiteral("سالب ") + convertGroup(-n);
    }
    if (n == 0) return QString();
    if (n < 10) return word(units, n);
    if (n < 20) return word(teens, n - 10);
    if (n < 100) {
        const qint64 u = n % 10, t = n / 10;
        return u == 0 ? word(tens, t) : word(units, u) + joiner + word(tens, t);
    }
    if (n < 1000) {
        const qint64 h = n / 100, r = n % 100;
        return r == 0 ? word(hundreds, h) : word(hundreds, h) + joiner + convertGroup(r);
    }
    QString head;
    qint64 rest;
    if (n < 1000000) {
        head = scalePart(n / 1000, QStringLiteral("ألف"), QStringLiteral("ألفان"), QStringLiteral(" آلاف"),
                         QStringLiteral(" ألف"));
        rest = n % 1000;
    } else {
        head = scalePart(n / 1000000, QStringLiteral("مليون"), QStringLiteral("مليونان"), QStringLiteral(" ملايين"),
                         QStringLiteral(" مليون"));
        rest = n % 1000000;
    }
    return rest == 0 ? head : head + joiner + convertGroup(rest);
}

QString NumberToArabicWords::convert(double amount, const QString &currencyName)
{
    if (!std::isfinite(amount)) amount = 0;
    if (amount == 0) return QStringLiteral("صفر ") + currencyName + QStringLiteral(" لا غير");

    // A negative amount is spelled as its magnitude after "سالب ".
    const bool negative = amount < 0;
    const double magnitude = std::min(std::fabs(amount), maxAmount);

    // A whole part of zero has no words of its own: it is spelled "صفر".
    auto numberWords = [negative](qint64 whole) {
        const QString words = whole == 0 ? QStringLiteral("صفر") : convertGroup(whole);
        return negative ? QStringLiteral("سالب ") + words : words;
    };

    QString words, tail;
    if (currencyName == egyptianPound && magnitude - std::floor(magnitude) > 0) {
        // Piasters from the amount rounded to two decimals, so that a fraction that rounds
        // to a whole pound (1.999) is carried into the pounds instead of reading 100 piasters.
        const qint64 cents = std::llround(magnitude * 100);
        const qint64 pounds = cents / 100, piasters = cents % 100;
        if (piasters >= 1) {
            words = numberWords(pounds);
            tail = QStringLiteral(" جنيه و ") + convertGroup(piasters) + QStringLiteral(" قرش");
        } else {
            words = numberWords(pounds);
            tail = QStringLiteral(" جنيه مصري");
        }
    } else {
        words = numberWords(std::llround(magnitude));
        tail = QLatin1Char(' ') + currencyName;
    }
    return QStringLiteral("فقط ") + words + tail + QStringLiteral(" لا غير");
}
