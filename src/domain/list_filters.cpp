#include "domain/list_filters.h"

namespace Filters {

QDate dayOf(const QString &dateText)
{
    const qsizetype blank = dateText.indexOf(QLatin1Char(' '));
    return QDate::fromString(blank < 0 ? dateText : dateText.left(blank), QStringLiteral("yyyy-MM-dd"));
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
