/*
 * Formats the size, date and version of backups as text lines and checks file names. sizeAndDate
 * joins size and date, and both detail lines build on it, differing only in what they put in
 * front. Nothing here fails outright: a date that cannot be understood is passed through as text.
 */
#include "domain/backup_format.h"

#include "domain/money.h"

#include <QDateTime>
#include <QRegularExpression>

namespace BackupFormat {

QString size(qint64 bytes)
{
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = 1024 * 1024;
    if (bytes < kilo) return QString::number(bytes) + QStringLiteral(" B");
    // The unit is chosen before rounding, so 1048575 bytes are still kilobytes and print as
    // "1024.0 KB".
    if (bytes >= mega) return QString::number(double(bytes) / double(mega), 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / double(kilo), 'f', 1) + QStringLiteral(" KB");
}

QString date(const QString &iso)
{
    // Date, "T" or one blank, time with optional seconds and fraction, optional zone.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4,})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
                       "(Z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(iso.trimmed());
    // Only the match uses the trimmed text; a text that fails comes back with its blanks.
    if (!m.hasMatch()) return iso;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasTime = m.capturedLength(4) > 0;
    // A date without a time counts as midnight: "2026-12-17" gives "2026-12-17 00:00".
    const int hour = hasTime ? m.captured(4).toInt() : 0;
    const int minute = hasTime ? m.captured(5).toInt() : 0;
    const int second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
    const QTime time(hour, minute, second);
    // The pattern checks digits only; this rejects values such as month 13 or hour 25.
    if (!day.isValid() || !time.isValid()) return iso;

    QDateTime moment(day, time, Qt::UTC);
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone != QStringLiteral("Z")) {
        // "+hh", "+hhmm" or "+hh:mm": the instant is that much ahead of UTC.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        // "+02:30" leaves the digits "0230", hence 2 * 60 + 30 = 150 minutes; "+02" has no minutes
        // part and gives 120.
        const int offsetMinutes = digits.left(2).toInt() * 60 + (digits.size() > 2 ? digits.mid(2).toInt() : 0);
        if (offsetMinutes >= 24 * 60 || (digits.size() > 2 && digits.mid(2).toInt() >= 60)) return iso;
        // A plus zone is ahead of UTC, so its offset is subtracted: 01:00+02:30 on 1 January
        // becomes 22:30 on 31 December, which is why the day is read from moment afterwards.
        moment = moment.addSecs((zone.at(0) == QLatin1Char('+') ? -1 : 1) * qint64(offsetMinutes) * 60);
    }
    const QDate d = moment.date();
    return QString::number(d.year()) + QLatin1Char('-')
           + QStringLiteral("%1-%2 %3:%4")
                 .arg(d.month(), 2, 10, QLatin1Char('0'))
                 .arg(d.day(), 2, 10, QLatin1Char('0'))
                 .arg(moment.time().hour(), 2, 10, QLatin1Char('0'))
                 .arg(moment.time().minute(), 2, 10, QLatin1Char('0'));
}

namespace {
QString sizeAndDate(const BackupEntry &entry)
{
    return size(entry.size) + QStringLiteral(" - ") + date(entry.date);
}
} // namespace

QString details(const BackupEntry &entry)
{
    // The mark keeps the line as written in a right-to-left cell ("32.9 KB - 2026-12-17
    // 00:36", not "KB - 2026-12-17 00:36 32.9"); the full line starts with its "v".
    return QChar(Money::leftToRightMark) + sizeAndDate(entry);
}

QString fullDetails(const BackupEntry &entry)
{
    return QStringLiteral("v") + entry.version + QStringLiteral(" - ") + sizeAndDate(entry);
}

bool isSafeName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

} // namespace BackupFormat
