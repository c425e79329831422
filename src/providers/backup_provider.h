#pragma once
// The server's data as a whole, as the settings screens handle it: the database and full
// backups kept on the server (listed, made, restored, deleted, downloaded), the backup
// schedule, and clearing every record. The answers are the client's records
// (models/backup_models.h); failures reach the caller with the client's texts. After a
// restore or a clearing the caller has every store read its lists again.
// It keeps nothing: screens may not include the REST client (lint.IncludeLayers), this is their way to it.
#include "models/backup_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

class BackupProvider
{
public:
    BackupProvider() = delete;

    static QCoro::Task<BackupListing> listBackups();
    static QCoro::Task<BackupListing> listFullBackups();
    static QCoro::Task<BackupSchedule> getBackupSchedule();
    static QCoro::Task<void> saveBackupSchedule(BackupSchedule schedule);
    static QCoro::Task<DatabaseBackupMade> createDbBackup();
    static QCoro::Task<FullBackupMade> createFullBackup();
    static QCoro::Task<RestoreAnswer> restoreDbBackup(QString fileName);
    static QCoro::Task<RestoreAnswer> restoreDbFromFile(QByteArray bytes);
    static QCoro::Task<RestoreAnswer> restoreFullBackup(QString folderName);
    static QCoro::Task<RestoreAnswer> restoreFullBackupUpload(QByteArray bytes);
    static QCoro::Task<void> deleteBackup(QString fileName);
    static QCoro::Task<void> deleteFullBackup(QString name);
    // The bytes of a backup kept on the server (a full one when `full`); a name that could
    // leave its folder, or a refused download, fails with `failure` (or the server's "error").
    static QCoro::Task<QByteArray> downloadBackup(QString name, bool full, QString failure);
    // Deletes every record on the server.
    static QCoro::Task<void> clearAllData();
};
