#pragma once
// The server's data as a whole, as the settings screens handle it: the database and full
// backups kept on the server (listed, made, restored, deleted, downloaded), the backup
// schedule, and clearing every record. The answers are the server's own objects; failures
// reach the caller with the client's texts. After a restore or a clearing the caller has
// every store read its lists again.
#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class BackupProvider
{
public:
    BackupProvider() = delete;

    static QCoro::Task<QJsonObject> listBackups();
    static QCoro::Task<QJsonObject> listFullBackups();
    static QCoro::Task<QJsonObject> getBackupSchedule();
    static QCoro::Task<QJsonObject> saveBackupSchedule(bool enabled, int hour, int minute);
    static QCoro::Task<QJsonObject> createDbBackup();
    static QCoro::Task<QJsonObject> createFullBackup();
    static QCoro::Task<QJsonObject> restoreDbBackup(QString fileName);
    static QCoro::Task<QJsonObject> restoreDbFromFile(QByteArray bytes);
    static QCoro::Task<QJsonObject> restoreFullBackup(QString folderName);
    static QCoro::Task<QJsonObject> restoreFullBackupUpload(QByteArray bytes);
    static QCoro::Task<void> deleteBackup(QString fileName);
    static QCoro::Task<void> deleteFullBackup(QString name);
    // The bytes of a backup kept on the server (a full one when `full`); a name that could
    // leave its folder, or a refused download, fails with `failure` (or the server's "error").
    static QCoro::Task<QByteArray> downloadBackup(QString name, bool full, QString failure);
    // Deletes every record on the server.
    static QCoro::Task<void> clearAllData();
};
