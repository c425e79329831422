#include "models/json_write.h"

namespace JsonWrite {

namespace {
QString isoDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
} // namespace

QString isoDateTime(const QDateTime &value)
{
    const bool utc = value.timeSpec() == Qt::UTC;
    const QDateTime held = utc || value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const QTime time = held.time();
    return QStringLiteral("%1T%2:%3:%4.%5%6")
        .arg(isoDate(held.date()))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.msec(), 3, 10, QLatin1Char('0'))
        .arg(utc ? QStringLiteral("Z") : QString());
}

QString isoLocalMidnight(const QDateTime &value)
{
    return isoDate(value.date()) + QStringLiteral("T00:00:00.000");
}

} // namespace JsonWrite
