#include "domain/list_filters.h"

namespace Filters {

namespace {
QStringView dayPart(const QString &dateText)
{
    const qsizetype blank = dateText.indexOf(QLatin1Char(' '));
    return blank < 0 ? QStringView(dateText) : QStringView(dateText).left(blank);
}
} // namespace

QString dayText(const QString &dateText)
{
    const QStringView day = dayPart(dateText);
    // The whole text shares its characters; only a cut one is copied.
    return day.size() == dateText.size() ? dateText : day.toString();
}

QDate dayOf(const QString &dateText)
{
    const QStringView day = dayPart(dateText);
    // The stored form is read by hand: the format parser costs microseconds a call, a tenth
    // of a second over a list of 50,000 documents. It gives the same day for these texts;
    // every other text still goes through it.
    if (day.size() == 10 && day[4] == u'-' && day[7] == u'-') {
        int parts[3] = {0, 0, 0};
        bool digits = true;
        for (qsizetype i = 0; i < 10 && digits; ++i) {
            if (i == 4 || i == 7) continue;
            const char16_t c = day[i].unicode();
            digits = c >= u'0' && c <= u'9';
            int &part = parts[i < 4 ? 0 : i < 7 ? 1 : 2];
            part = part * 10 + (c - u'0');
        }
        if (digits) return QDate(parts[0], parts[1], parts[2]);
    }
    return QDate::fromString(day.toString(), QStringLiteral("yyyy-MM-dd"));
}

bool DateRange::contains(const QDate &day) const
{
    if (!day.isValid()) return true;
    if (from && from->isValid() && day < *from) return false;
    if (to && to->isValid() && day > *to) return false;
    return true;
}

DateRange DateRange::bothOrNone(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    if (from && to) return {from, to};
    return {};
}

} // namespace Filters
