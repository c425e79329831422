/*
 * Turns the server's backup answers into records and the schedule back into JSON. Both kinds of
 * backup share one entry reader, and each listing can be read in two ways: the strict functions go
 * through objectList, while the listing functions go through listingOf, which counts an unreadable
 * element and carries on. Range and kind checks happen while reading and report failures by
 * throwing.
 */
#include "models/backup_models.h"

#include "models/json_read.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

using namespace JsonRead;

namespace {

// A size in bytes: a whole number, not below 0.
qint64 bytesUnder(const QJsonObject &map, const char *key)
{
    const Found found = find(map, key);
    if (!found.present()) return 0;
    // Checked before the cast below, which would otherwise turn 10.5 into 10 without a word.
    if (!isWholeNumber(found.value) || found.value.toDouble() < 0)
        throw wrongKind(found.key, found.value, "a whole number of bytes");
    return qint64(found.value.toDouble());
}

// A time of day's part within [0, last].
int partOfDay(const QJsonObject &map, const char *key, int fallback, int last, const char *expected)
{
    const int value = integer(map, key, fallback);
    // The fallback passes through the same check, so it has to lie within the range itself, as 2
    // does for hours and 0 for minutes. An hour of 24 fails.
    if (value < 0 || value > last) throw wrongKind(QLatin1StringView(key), map.value(QLatin1StringView(key)), expected);
    return value;
}

// Whether a missing name fails is the one difference between the two kinds of backup.
BackupEntry entryOf(const QJsonObject &map, bool nameRequired)
{
    BackupEntry entry;
    entry.name = nameRequired ? requiredText(map, "name") : text(map, "name");
    entry.size = bytesUnder(map, "size");
    entry.date = text(map, "date");
    const Found version = find(map, "version");
    // An absent or null version matches no branch and leaves the "?" default in place. Numbers and
    // flags go through QVariant to become text, so 2.5 gives "2.5" and true gives "true"; a list
    // or an object throws.
    if (version.value.isString())
        entry.version = version.value.toString();
    else if (version.value.isDouble() || version.value.isBool())
        entry.version = version.value.toVariant().toString();
    else if (version.present())
        throw wrongKind(version.key, version.value, "a text or a number");
    return entry;
}

BackupListing listingOf(const QJsonValue &value, const char *what, BackupEntry (*read)(const QJsonObject &))
{
    BackupListing listing;
    if (value.isUndefined() || value.isNull()) return listing;
    // Thrown outside the try below, so a listing of the wrong kind fails the call, unlike a bad
    // element.
    if (!value.isArray()) throw wrongKind(QString::fromLatin1(what), value, "a list");
    const QJsonArray array = value.toArray();
    listing.entries.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            ++listing.unreadable;
            continue;
        }
        // Each element has its own try: of three backups with one negative size, two are listed
        // and unreadable is 1. Other exception types still leave the function.
        try {
            listing.entries.append(read(element.toObject()));
        } catch (const FormatException &) {
            ++listing.unreadable;
        }
    }
    return listing;
}

} // namespace

BackupEntry BackupEntry::fromDatabaseMap(const QJsonObject &map)
{
    return entryOf(map, true);
}

BackupEntry BackupEntry::fromFullMap(const QJsonObject &map)
{
    return entryOf(map, false);
}

QList<BackupEntry> databaseBackupsOf(const QJsonObject &answer)
{
    return objectList(answer.value(QLatin1StringView("databases")), "databases", &BackupEntry::fromDatabaseMap);
}

QList<BackupEntry> fullBackupsOf(const QJsonObject &answer)
{
    return objectList(answer.value(QLatin1StringView("backups")), "backups", &BackupEntry::fromFullMap);
}

BackupListing databaseBackupListing(const QJsonObject &answer)
{
    return listingOf(answer.value(QLatin1StringView("databases")), "databases", &BackupEntry::fromDatabaseMap);
}

BackupListing fullBackupListing(const QJsonObject &answer)
{
    return listingOf(answer.value(QLatin1StringView("backups")), "backups", &BackupEntry::fromFullMap);
}

BackupSchedule BackupSchedule::fromMap(const QJsonObject &map)
{
    BackupSchedule schedule;
    const Found enabled = find(map, "enabled");
    // The number 1 is refused here, although other records carry their flags as 1 or 0. After this
    // check toBool's default serves the absent and null cases.
    if (enabled.present() && !enabled.value.isBool()) throw wrongKind(enabled.key, enabled.value, "a flag");
    schedule.enabled = enabled.value.toBool(false);
    schedule.hour = partOfDay(map, "hour", 2, 23, "an hour from 0 to 23");
    schedule.minute = partOfDay(map, "minute", 0, 59, "a minute from 0 to 59");
    return schedule;
}

JsonWrite::Object BackupSchedule::toJson() const
{
    return JsonWrite::Object{{"enabled", enabled}, {"hour", hour}, {"minute", minute}};
}

DatabaseBackupMade DatabaseBackupMade::fromMap(const QJsonObject &map)
{
    return DatabaseBackupMade{requiredText(map, "file")};
}

FullBackupMade FullBackupMade::fromMap(const QJsonObject &map)
{
    return FullBackupMade{bytesUnder(map, "size"), text(map, "path")};
}

RestoreAnswer RestoreAnswer::fromMap(const QJsonObject &map)
{
    // The message stays optional, so a server that said nothing can be told from one that sent an
    // empty text.
    return RestoreAnswer{optionalText(map, "message")};
}
