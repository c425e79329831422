#pragma once
// How the backups tab writes a backup's size and date.
#include "models/backup_models.h"

#include <QString>
#include <QtGlobal>

namespace BackupFormat {

// Bytes below 1024 as "n B"; from 1048576 on in megabytes, else in kilobytes, with one
// decimal and a point: "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB".
QString size(qint64 bytes);

// An ISO-8601 date-time ("T" or a blank before the time) as "yyyy-MM-dd HH:mm"; a value
// with a zone or offset is shown in UTC, one without as written. A text that is no
// date-time (the empty text too) comes back unchanged.
QString date(const QString &iso);

// The line under a database backup's name: size and date, behind a left-to-right mark.
QString details(const BackupEntry &entry);
// The line under a full backup's name: "v", version, size and date.
QString fullDetails(const BackupEntry &entry);

// A name the server gave is used as one plain file name inside a chosen folder: not
// empty, no path separator, no NUL, not "." or "..".
bool isSafeName(const QString &name);

} // namespace BackupFormat
