// Backups: database dumps and full backups (list, create, download, restore, delete) and
// the daily schedule. Every success answers 200, POST included.
#include "backups.h"
#include "http_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace pubserver {

namespace {
constexpr std::string_view kRestored = "تم استرجاع قاعدة البيانات بنجاح";
constexpr std::string_view kFullRestored = "تمت الاستعادة الكاملة بنجاح";
constexpr std::string_view kDeleted = "تم حذف النسخة الاحتياطية";
constexpr std::string_view kBadSchedule = "موعد النسخ الاحتياطي غير صالح";
constexpr std::string_view kNoPathChoice = "لا يمكن اختيار مسار النسخة الكاملة على الخادم";

Backups &backups(Context &ctx)
{
    return *ctx.state.backups;
}

Json listJson(const std::vector<BackupInfo> &list)
{
    Json out = Json::array();
    for (const BackupInfo &info : list)
        out.push_back(info.toJson());
    return out;
}

std::string nameIn(Context &ctx, const char *key)
{
    const auto name = textOf(ctx.bodyObject(), key);
    if (!name) throw HttpError(400, "اسم النسخة الاحتياطية مطلوب");
    return *name;
}

// Sent from the file in pieces as the client reads; never whole in memory.
void download(Context &ctx, const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw HttpError(404, "النسخة الاحتياطية غير موجودة");
    }
    // What a slow client has not taken is read from the file as it takes it, never held.
    ctx.sendFile(fd, std::size_t(st.st_size), "application/octet-stream");
}

// A restore replaces the database under every connection: the request gives its own back
// first (it was only needed to check the token).
void restoreDump(Context &ctx, std::string_view sql)
{
    ctx.releaseDb();
    const std::string saved = backups(ctx).restoreDump(sql);
    ctx.json(200, Json{{"message", std::string(kRestored)}, {"backup", saved}});
}

void restoreArchive(Context &ctx, const std::filesystem::path &file)
{
    ctx.releaseDb();
    const std::string saved = backups(ctx).restoreArchive(file);
    ctx.json(200, Json{{"message", std::string(kFullRestored)}, {"backup", saved}});
}

// An upload goes to a scratch file as it arrives, never whole into memory; the request's
// connection is given back first, as the body may take a while.
ScratchFile received(Context &ctx)
{
    ctx.releaseDb();
    return backups(ctx).receiveUpload([&ctx](const auto &take) { return ctx.readBody(take); });
}

void saveSchedule(Context &ctx)
{
    const Json body = ctx.bodyObject();
    const auto enabled = body.find("enabled");
    const auto hour = body.find("hour");
    const auto minute = body.find("minute");
    if (enabled == body.end() || !enabled->is_boolean() || hour == body.end() || !hour->is_number_integer()
        || minute == body.end() || !minute->is_number_integer())
        throw HttpError(400, std::string(kBadSchedule));
    BackupSchedule schedule{enabled->get<bool>(), hour->get<int>(), minute->get<int>()};
    if (schedule.hour < 0 || schedule.hour > 23 || schedule.minute < 0 || schedule.minute > 59)
        throw HttpError(400, std::string(kBadSchedule));
    ctx.releaseDb();
    backups(ctx).setSchedule(schedule);
    ctx.json(200, Json{{"enabled", schedule.enabled}, {"hour", schedule.hour}, {"minute", schedule.minute}});
}
} // namespace

void registerBackupRoutes(Router &router)
{
    // Database backups
    router.get("/backup/list", [](Context &ctx) {
        ctx.json(200, Json{{"databases", listJson(backups(ctx).databaseBackups())}});
    });
    router.post("/backup/create-db", [](Context &ctx) {
        ctx.releaseDb();
        ctx.json(200, Json{{"file", backups(ctx).createDatabaseBackup()}});
    });
    router.get("/backup/download-db/{name}",
               [](Context &ctx) { download(ctx, backups(ctx).databaseBackup(ctx.param())); });
    router.post("/backup/restore-db", [](Context &ctx) {
        const std::string name = nameIn(ctx, "fileName");
        restoreDump(ctx, backups(ctx).readBackup(backups(ctx).databaseBackup(name)).bytes());
    });
    router.upload("/backup/restore-db-file", [](Context &ctx) {
        const ScratchFile body = received(ctx);
        restoreDump(ctx, backups(ctx).readBackup(body.path()).bytes());
    });
    router.del("/backup/db/{name}", [](Context &ctx) {
        std::filesystem::remove(backups(ctx).databaseBackup(ctx.param()));
        ctx.json(200, Json{{"message", std::string(kDeleted)}});
    });

    // The daily database backup
    router.get("/backup/schedule", [](Context &ctx) {
        ctx.releaseDb();
        const BackupSchedule s = backups(ctx).schedule();
        ctx.json(200, Json{{"enabled", s.enabled}, {"hour", s.hour}, {"minute", s.minute}});
    });
    router.post("/backup/schedule", saveSchedule);

    // Full backups
    router.get("/backup/full-list", [](Context &ctx) {
        ctx.json(200, Json{{"backups", listJson(backups(ctx).fullBackups())}});
    });
    router.post("/backup/full-create", [](Context &ctx) {
        // The client always sends "backupPath": null; the server alone decides where its
        // files go.
        const Json body = ctx.body();
        if (body.is_object() && body.contains("backupPath") && !body["backupPath"].is_null())
            throw HttpError(400, std::string(kNoPathChoice));
        ctx.releaseDb();
        const BackupInfo info = backups(ctx).createFullBackup();
        ctx.json(200, Json{{"name", info.name}, {"size", info.size}, {"path", "backups/" + info.name + ".tar.gz"}});
    });
    router.get("/backup/full-download/{name}",
               [](Context &ctx) { download(ctx, backups(ctx).fullBackup(ctx.param())); });
    router.post("/backup/full-restore", [](Context &ctx) {
        const std::string name = nameIn(ctx, "folderName");
        restoreArchive(ctx, backups(ctx).fullBackup(name));
    });
    router.upload("/backup/full-restore-upload", [](Context &ctx) {
        const ScratchFile body = received(ctx);
        restoreArchive(ctx, body.path());
    });
    router.del("/backup/full/{name}", [](Context &ctx) {
        std::filesystem::remove(backups(ctx).fullBackup(ctx.param()));
        ctx.json(200, Json{{"message", std::string(kDeleted)}});
    });
}

} // namespace pubserver
