/*
 * Passes each backup, restore, schedule and clearing request on to ApiService and hands its task
 * back to the caller. Except for downloadBackup, the methods are plain functions and not
 * coroutines: they return the client's task itself, so its result or failure arrives unchanged
 * when the caller awaits it. The download builds its own request and sends it through
 * ApiTransport. No state is shared between calls.
 */
#include "providers/backup_provider.h"

#include "services/api_service.h"
#include "services/api_transport.h"

QCoro::Task<BackupListing> BackupProvider::listBackups()
{
    return ApiService::listBackups();
}

QCoro::Task<BackupListing> BackupProvider::listFullBackups()
{
    return ApiService::listFullBackups();
}

QCoro::Task<BackupSchedule> BackupProvider::getBackupSchedule()
{
    return ApiService::getBackupSchedule();
}

QCoro::Task<void> BackupProvider::saveBackupSchedule(BackupSchedule schedule)
{
    return ApiService::saveBackupSchedule(schedule);
}

QCoro::Task<DatabaseBackupMade> BackupProvider::createDbBackup()
{
    return ApiService::createDbBackup();
}

QCoro::Task<FullBackupMade> BackupProvider::createFullBackup()
{
    return ApiService::createFullBackup();
}

QCoro::Task<RestoreAnswer> BackupProvider::restoreDbBackup(QString fileName)
{
    // The parameter is this function's own copy, so it can be moved on; the restores from bytes do
    // the same, which spares copying a whole backup.
    return ApiService::restoreDbBackup(std::move(fileName));
}

QCoro::Task<RestoreAnswer> BackupProvider::restoreDbFromFile(QByteArray bytes)
{
    return ApiService::restoreDbFromFile(std::move(bytes));
}

QCoro::Task<RestoreAnswer> BackupProvider::restoreFullBackup(QString folderName)
{
    return ApiService::restoreFullBackup(std::move(folderName));
}

QCoro::Task<RestoreAnswer> BackupProvider::restoreFullBackupUpload(QByteArray bytes)
{
    return ApiService::restoreFullBackupUpload(std::move(bytes));
}

QCoro::Task<void> BackupProvider::deleteBackup(QString fileName)
{
    // The "db" argument names the kind of backup; full backups are deleted through a client call
    // of their own.
    return ApiService::deleteBackup(QStringLiteral("db"), std::move(fileName));
}

QCoro::Task<void> BackupProvider::deleteFullBackup(QString name)
{
    return ApiService::deleteFullBackup(std::move(name));
}

// A coroutine, unlike its neighbours, because it has to wait for the answer and take the bytes out
// of it. The name is turned into a complete URL by the client, hence ApiRequest::absolute.
QCoro::Task<QByteArray> BackupProvider::downloadBackup(QString name, bool full, QString failure)
{
    const QString url = full ? ApiService::getFullBackupDownloadUrl(name) : ApiService::getDownloadBackupUrl(name);
    // A backup comes as the server reads it off its disk: the long-work limit, not the usual one.
    ApiRequest request = ApiRequest::absolute(HttpMethod::Get, url);
    request.silenceLimit(ApiTransport::kLongWorkSilenceMs).failure(failure, FailureText::ServerError);
    const ApiResponse answer = co_await ApiTransport::send(std::move(request));
    co_return answer.bytes;
}

QCoro::Task<void> BackupProvider::clearAllData()
{
    return ApiService::clearAllData();
}
