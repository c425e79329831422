#pragma once
// Value writers shared by every record writer: none becomes JSON null, flags go out as the
// integers 1 and 0, date-times as ISO-8601 texts.
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace JsonWrite {

inline QJsonValue orNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline QJsonValue orNull(const std::optional<int> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

inline int flag(bool value)
{
    return value ? 1 : 0;
}

// "yyyy-MM-ddTHH:mm:ss.zzz", with "Z" only for a time held in UTC; a time held with another
// zone is written in local time.
QString isoDateTime(const QDateTime &value);

// Local midnight of the value's calendar day: "yyyy-MM-ddT00:00:00.000".
QString isoLocalMidnight(const QDateTime &value);

} // namespace JsonWrite
