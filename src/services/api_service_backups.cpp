// Server-side backups: database backups, full backups and the backup schedule.
#include "services/api_service.h"
#include "services/api_session.h"

namespace {
// Failure texts shown to the user after the settings screen's own prefix.
const QString kListFailed = QStringLiteral("فشل جلب قائمة النسخ الاحتياطية");
// Used for database backups; a full backup has its own text below.
const QString kCreateFailed = QStringLiteral("فشل إنشاء النسخة الاحتياطية");
// Serves both ways of restoring a database, from a stored backup and from a file's bytes.
const QString kRestoreFailed = QStringLiteral("فشل استرجاع النسخة الاحتياطية");
// Covers database and full backups alike, and both ways a deletion can fail: a name that
// backupSegment refuses and a request that the server refuses.
const QString kDeleteFailed = QStringLiteral("فشل الحذف");
// Used only when backupSegment refuses a name. The two functions that use it build an address and
// send nothing, so no server answer can lead to this text.
const QString kDownloadFailed = QStringLiteral("فشل التحميل");
const QString kScheduleLoadFailed = QStringLiteral("فشل جلب الجدولة");
const QString kScheduleSaveFailed = QStringLiteral("فشل حفظ الجدولة");
const QString kFullListFailed = QStringLiteral("فشل جلب قائمة النسخ الكاملة");
const QString kFullCreateFailed = QStringLiteral("فشل إنشاء النسخة الكاملة");
const QString kFullRestoreFailed = QStringLiteral("فشل الاستعادة الكاملة");
// Belongs to the upload of a full backup; restoring a database from a file uses kRestoreFailed.
const QString kUploadRestoreFailed = QStringLiteral("فشل الاستعادة من الملف");
// Restores answer editors with the administrators-only refusal in "error"; other refusals
// keep the texts above.
constexpr FailureText kRefusalShown = FailureText::ServerError;

// A restore answered 200 has replaced the data, whatever its body holds: the server's message
// when it is a text with something in it, none otherwise (an empty body, another kind).
RestoreAnswer restoreAnswerOf(const ApiResponse &r)
{
    // Called after the send has returned, when the restore is already accepted, so nothing from
    // here on may turn the result into a failure.
    RestoreAnswer answer;
    try {
        answer = RestoreAnswer::fromMap(r.object());
    } catch (const FormatException &) {
        // A body that cannot be read gives an answer without a message. Letting the exception out
        // would tell the user that a finished restore had failed.
        return {};
    }
    // A message of spaces alone, such as "  ", trims to nothing and is dropped. A caller that
    // finds a message present can therefore show it without testing for blank text.
    if (answer.message && answer.message->trimmed().isEmpty()) answer.message.reset();
    return answer;
}
} // namespace

// Refuses a name by throwing with the caller's own failure text, before any request exists. "a/b",
// "a\b" and ".." are refused, while "a..b" passes because dots are refused only when they are the
// entire name. From a coroutine the exception reaches the caller through the task; from the two
// address builders it is thrown directly.
QString ApiService::backupSegment(const QString &name, const QString &failure)
{
    // The server joins the name to its backup folder; a separator or a dot segment would
    // reach a file outside it.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QStringLiteral(".")
        || name == QStringLiteral(".."))
        throw ApiException(failure);
    return ApiTransport::pathSegment(name);
}

QCoro::Task<BackupListing> ApiService::listBackups()
{
    // An unreadable body is not caught here, unlike in restoreAnswerOf: without the listing there
    // is nothing to show.
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::get("/backup/list").failure(kListFailed));
    co_return databaseBackupListing(r.object());
}

QCoro::Task<DatabaseBackupMade> ApiService::createDbBackup()
{
    // Sent through ApiTransport directly, so a backup is not put through CreateRetries although it
    // is a POST that makes something.
    const ApiResponse r = co_await ApiTransport::send(
        ApiRequest::post("/backup/create-db").silenceLimit(ApiTransport::kLongWorkSilenceMs).failure(kCreateFailed));
    co_return DatabaseBackupMade::fromMap(r.object());
}

QCoro::Task<RestoreAnswer> ApiService::restoreDbBackup(QString fileName)
{
    // Bodies are built before the wait: GCC 12 cannot keep an initializer list alive across a
    // suspension.
    const JsonWrite::Object body{{"fileName", fileName}};
    // The refusal kind lets the server's own "error" text reach the user. The request refers to
    // the named body above, which lives in the coroutine until the answer is back.
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::post("/backup/restore-db")
                                                          .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                                                          .body(body)
                                                          .failure(kRestoreFailed, kRefusalShown));
    co_return restoreAnswerOf(r);
}

QCoro::Task<RestoreAnswer> ApiService::restoreDbFromFile(QByteArray bytes)
{
    // The bytes are sent raw, with no JSON around them. They arrive by value, so the coroutine
    // owns them for the whole upload even if the caller's copy is gone.
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::post("/backup/restore-db-file")
                                                          .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                                                          .rawBody(bytes)
                                                          .failure(kRestoreFailed, kRefusalShown));
    co_return restoreAnswerOf(r);
}

QCoro::Task<void> ApiService::deleteBackup(QString kind, QString fileName)
{
    // Both parts are checked before they are joined, so a bad kind stops the deletion as surely as
    // a bad file name. Kind "a" and file "b" give "/backup/a/b".
    const QString path = "/backup/" + backupSegment(kind, kDeleteFailed) + "/" + backupSegment(fileName, kDeleteFailed);
    co_await ApiTransport::send(ApiRequest::del(path).failure(kDeleteFailed));
}

// Only builds the address; the download is the caller's work. The base address is read at the
// moment of the call, so a result kept for later does not follow a change of server. Throws
// ApiException for a refused name.
QString ApiService::getDownloadBackupUrl(const QString &fileName)
{
    return ApiSession::baseUrl() + "/backup/download-db/" + backupSegment(fileName, kDownloadFailed);
}

QCoro::Task<BackupSchedule> ApiService::getBackupSchedule()
{
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::get("/backup/schedule").failure(kScheduleLoadFailed));
    co_return BackupSchedule::fromMap(r.object());
}

QCoro::Task<void> ApiService::saveBackupSchedule(BackupSchedule schedule)
{
    // Written to a named object before the wait, in keeping with the rule for bodies in
    // restoreDbBackup.
    const JsonWrite::Object body = schedule.toJson();
    co_await ApiTransport::send(ApiRequest::post("/backup/schedule").body(body).failure(kScheduleSaveFailed));
}

QCoro::Task<BackupListing> ApiService::listFullBackups()
{
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::get("/backup/full-list").failure(kFullListFailed));
    co_return fullBackupListing(r.object());
}

// The "backupPath" key is sent with an explicit null, not left out. The body is a named object for
// the same reason as in restoreDbBackup.
QCoro::Task<FullBackupMade> ApiService::createFullBackup()
{
    // The server picks the folder; this program never names one.
    const JsonWrite::Object body{{"backupPath", nullptr}};
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::post("/backup/full-create")
                                                          .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                                                          .body(body)
                                                          .failure(kFullCreateFailed));
    co_return FullBackupMade::fromMap(r.object());
}

QCoro::Task<RestoreAnswer> ApiService::restoreFullBackup(QString folderName)
{
    // Full backups are named by folder, database backups by file, so the key differs from the one
    // restoreDbBackup sends.
    const JsonWrite::Object body{{"folderName", folderName}};
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::post("/backup/full-restore")
                                                          .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                                                          .body(body)
                                                          .failure(kFullRestoreFailed, kRefusalShown));
    co_return restoreAnswerOf(r);
}

QCoro::Task<RestoreAnswer> ApiService::restoreFullBackupUpload(QByteArray bytes)
{
    // Works as restoreDbFromFile does, with raw bytes and the long silence limit, but on the full
    // backup's path and with its own failure text.
    const ApiResponse r = co_await ApiTransport::send(ApiRequest::post("/backup/full-restore-upload")
                                                          .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                                                          .rawBody(bytes)
                                                          .failure(kUploadRestoreFailed, kRefusalShown));
    co_return restoreAnswerOf(r);
}

QCoro::Task<void> ApiService::deleteFullBackup(QString name)
{
    // "full" stands where deleteBackup puts the kind, so just the name needs checking.
    const QString path = "/backup/full/" + backupSegment(name, kDeleteFailed);
    co_await ApiTransport::send(ApiRequest::del(path).failure(kDeleteFailed));
}

QString ApiService::getFullBackupDownloadUrl(const QString &name)
{
    return ApiSession::baseUrl() + "/backup/full-download/" + backupSegment(name, kDownloadFailed);
}
