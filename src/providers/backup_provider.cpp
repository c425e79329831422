#include "providers/backup_provider.h"

#include "services/api_service.h"
#include "services/api_transport.h"

QCoro::Task<QJsonObject> BackupProvider::listBackups()
{
    return ApiService::listBackups();
}

QCoro::Task<QJsonObject> BackupProvider::listFullBackups()
{
    return ApiService::listFullBackups();
}

QCoro::Task<QJsonObject> BackupProvider::getBackupSchedule()
{
    return ApiService::getBackupSchedule();
}

QCoro::Task<QJsonObject> BackupProvider::saveBackupSchedule(bool enabled, int hour, int minute)
{
    return ApiService::saveBackupSchedule(enabled, hour, minute);
}

QCoro::Task<QJsonObject> BackupProvider::createDbBackup()
{
    return ApiService::createDbBackup();
}

QCoro::Task<QJsonObject> BackupProvider::createFullBackup()
{
    return ApiService::createFullBackup();
}

QCoro::Task<QJsonObject> BackupProvider::restoreDbBackup(QString fileName)
{
    return ApiService::restoreDbBackup(std::move(fileName));
}

QCoro::Task<QJsonObject> BackupProvider::restoreDbFromFile(QByteArray bytes)
{
    return ApiService::restoreDbFromFile(std::move(bytes));
}

QCoro::Task<QJsonObject> BackupProvider::restoreFullBackup(QString folderName)
{
    return ApiService::restoreFullBackup(std::move(folderName));
}

QCoro::Task<QJsonObject> BackupProvider::restoreFullBackupUpload(QByteArray bytes)
{
    return ApiService::restoreFullBackupUpload(std::move(bytes));
}

QCoro::Task<void> BackupProvider::deleteBackup(QString fileName)
{
    return ApiService::deleteBackup(QStringLiteral("db"), std::move(fileName));
}

QCoro::Task<void> BackupProvider::deleteFullBackup(QString name)
{
    return ApiService::deleteFullBackup(std::move(name));
}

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
