#pragma once
// The server's answers about its backups ("/backup/..."), read once by the REST client. A
// key that is absent or null takes the default written beside it; a value of another kind
// fails with FormatException naming the key.
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// One backup as the server lists it.
struct BackupEntry
{
    QString name; // the name the server keeps it under
    qint64 size = 0; // bytes
    QString date; // ISO-8601 text as sent; empty when absent
    QString version = QStringLiteral("?"); // full backups: a text, or a number or flag as written

    // A database backup: "name" is required. A full backup: "name" may be absent (empty).
    static BackupEntry fromDatabaseMap(const QJsonObject &map);
    static BackupEntry fromFullMap(const QJsonObject &map);

    bool operator==(const BackupEntry &) const = default;
};

// The two listings: the backups under "databases" and "backups" of their answers; absent or
// null is none, anything but a list of objects fails.
QList<BackupEntry> databaseBackupsOf(const QJsonObject &answer);
QList<BackupEntry> fullBackupsOf(const QJsonObject &answer);

// A listing as the backups tab shows it: each backup read on its own, so that one the client
// cannot read (not an object, a value of the wrong kind) is counted in `unreadable` and hides
// none of the others. Absent or null is none; a listing that is not a list still fails.
struct BackupListing
{
    QList<BackupEntry> entries;
    int unreadable = 0;

    bool operator==(const BackupListing &) const = default;
};
BackupListing databaseBackupListing(const QJsonObject &answer);
BackupListing fullBackupListing(const QJsonObject &answer);

// The server's daily database backup.
struct BackupSchedule
{
    bool enabled = false; // a JSON flag
    int hour = 2; // 0-23
    int minute = 0; // 0-59

    // A time of day out of range fails as a value of the wrong kind.
    static BackupSchedule fromMap(const QJsonObject &map);
    // "enabled" as a JSON flag, "hour" and "minute" as integers, in this order.
    JsonWrite::Object toJson() const;

    bool operator==(const BackupSchedule &) const = default;
};

// The answer to making a database backup: the name of the file made ("file", required).
struct DatabaseBackupMade
{
    QString file;

    static DatabaseBackupMade fromMap(const QJsonObject &map);
};

// The answer to making a full backup: its size in bytes and where the server keeps it.
struct FullBackupMade
{
    qint64 size = 0;
    QString path;

    static FullBackupMade fromMap(const QJsonObject &map);
};

// The answer to a restore: the server's own words about it, when it gave any.
struct RestoreAnswer
{
    std::optional<QString> message;

    static RestoreAnswer fromMap(const QJsonObject &map);
};
