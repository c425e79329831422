#include "backups.h"

#include "backup_support.h"
#include "crypto.h"
#include "disk_reserve.h"
#include "gzip_stream.h"
#include "http_support.h"
#include "schema.h"
#include "server_state.h"
#include "tar_format.h"
#include "users.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <regex>
#include <set>

namespace pubserver {

namespace fs = std::filesystem;

using namespace backup_detail;

namespace {
constexpr const char *kFullFormat = "publishing-server-full-backup";
constexpr const char *kDumpMember = "database.sql";
constexpr const char *kManifestMember = "manifest.json";
constexpr const char *kSettingsMember = "settings.json";
constexpr const char *kScheduleKey = "backup_schedule";
constexpr const char *kAutomaticList = ".automatic";
constexpr std::string_view kBackupTooLarge =
    "حجم البيانات أكبر من الحد المسموح لاسترجاع النسخة الاحتياطية، لذلك لم يتم إنشاؤها";
constexpr std::string_view kNoRoom = "لا توجد مساحة كافية على قرص الخادم لإنشاء النسخة الاحتياطية. احذف نسخاً احتياطية "
                                     "قديمة أو وفّر مساحة على القرص ثم حاول مرة أخرى";
// Free pages given back from this much on: fewer are soon taken again by new records.
constexpr std::uint64_t kGiveBackFrom = 1024 * 1024;
// Pages of the log a page moved within the file takes at the most: itself, its parent's, the
// pointer map's and the free list's.
constexpr std::uint64_t kLogPagesPerMove = 4;

// The disk refused the last write for want of room.
bool diskRefused()
{
    return errno == ENOSPC || errno == EDQUOT;
}

HttpError noRoom()
{
    return HttpError(507, std::string(kNoRoom), true);
}

// A write the disk refused: the same answer, and worth a second try once the reserve is
// given back.
struct DiskFilled : HttpError
{
    DiskFilled() : HttpError(noRoom()) {}
};

// What a dump of the database takes at the least: half the bytes its pages hold (free
// pages left out). Its indexes are not dumped, and a small file is mostly their pages; a
// dump that outgrows the room after all is stopped by the disk (and answered as here).
std::uint64_t leastDumpBytes(Connection &c)
{
    auto number = [&c](const char *pragma) {
        auto row = c.query(pragma);
        return row.step() ? std::uint64_t(std::max<std::int64_t>(0, row.integer(0))) : std::uint64_t(0);
    };
    const std::uint64_t pages = number("PRAGMA page_count");
    const std::uint64_t free = number("PRAGMA freelist_count");
    return (pages > free ? pages - free : 0) * number("PRAGMA page_size") / 2;
}

std::tm localTime(std::chrono::system_clock::time_point tp)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string formatTime(std::chrono::system_clock::time_point tp, const char *format)
{
    const std::tm local = localTime(tp);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

bool isPlainName(const std::string &name)
{
    static const std::regex allowed("[A-Za-z0-9._-]+");
    return name != "." && name != ".." && std::regex_match(name, allowed);
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<Json> manifestVersion(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(in.gcount()));
    // The manifest is the first member: its header and its few bytes.
    const std::string tar = archive::gunzipPrefix(head, 16 * 1024);
    if (tar.size() < 512 || tar.compare(0, std::strlen(kManifestMember) + 1, std::string(kManifestMember) + '\0') != 0)
        return std::nullopt;
    const std::size_t size = std::strtoull(tar.substr(124, 12).c_str(), nullptr, 8);
    if (size > tar.size() - 512) return std::nullopt;
    const Json manifest = parseJson(tar.substr(512, size));
    if (!manifest.is_object() || !manifest.contains("version")) return std::nullopt;
    return manifest["version"];
}
} // namespace

Json BackupInfo::toJson() const
{
    Json out{{"name", name}, {"size", size}, {"date", date}};
    if (version) out["version"] = *version;
    return out;
}

bool scheduleDue(const BackupSchedule &schedule, std::chrono::system_clock::time_point previous,
                 std::chrono::system_clock::time_point now)
{
    if (!schedule.enabled || now <= previous) return false;
    // The run time on the calendar days of both ends (they differ at most by the tick).
    for (auto day : {previous, now}) {
        std::tm at = localTime(day);
        at.tm_hour = schedule.hour;
        at.tm_min = schedule.minute;
        at.tm_sec = 0;
        at.tm_isdst = -1;
        const auto due = std::chrono::system_clock::from_time_t(std::mktime(&at));
        if (previous < due && due <= now) return true;
    }
    return false;
}

Backups::Backups(ServerState &state) : state_(state), folder_(state.config.dataDir / "backups")
{
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) throw std::runtime_error("cannot create the backup folder " + folder_.string() + ": " + ec.message());
    ::chmod(folder_.c_str(), 0700);
    removeLeftovers();
}

// A restore or a backup killed half-way leaves its scratch database or its unfinished file;
// nothing else uses them once the server starts again.
void Backups::removeLeftovers()
{
    static const std::regex scratch(R"(restore-[0-9A-F]{16}\.(sqlite3(-journal|-wal|-shm)?|sql|json|upload))");
    static const std::regex unfinished(R"(\..+\.tmp)");
    std::error_code ec;
    for (const auto &[folder, pattern] :
         {std::pair{state_.database->file().parent_path(), &scratch}, std::pair{folder_, &unfinished}})
        for (const auto &entry : fs::directory_iterator(folder, ec))
            if (std::regex_match(entry.path().filename().string(), *pattern) && !entry.is_symlink(ec)) {
                fs::remove(entry.path(), ec);
                logProblem("removed the leftover " + entry.path().filename().string());
            }
}

Backups::~Backups()
{
    stopScheduler();
}

std::chrono::system_clock::time_point Backups::now() const
{
    return state_.config.clock ? state_.config.clock() : std::chrono::system_clock::now();
}

std::string Backups::writeBackupFile(const std::string &prefix, const std::string &suffix,
                                     const std::function<void(std::FILE *)> &produce, bool automatic)
{
    std::lock_guard lock(writeMutex_);
    const std::string stamp = formatTime(now(), "%Y-%m-%d_%H-%M-%S");
    std::string name = prefix + stamp + suffix;
    for (int n = 2; fs::exists(folder_ / name); ++n)
        name = prefix + stamp + "_" + std::to_string(n) + suffix;
    const fs::path target = folder_ / name;
    const fs::path temporary = folder_ / ("." + name + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
    std::FILE *out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot create " + temporary.string());
    }
    try {
        errno = 0;
        produce(out);
        if (std::fflush(out) != 0 || ::fsync(fd) != 0) {
            if (diskRefused()) throw DiskFilled();
            throw std::runtime_error("cannot write " + target.string());
        }
    } catch (const HttpError &) {
        std::fclose(out);
        ::unlink(temporary.c_str());
        throw;
    } catch (...) {
        // The compressor's own failures come from a write the disk refused, too.
        const bool full = diskRefused();
        std::fclose(out);
        ::unlink(temporary.c_str());
        if (full) throw DiskFilled();
        throw;
    }
    std::fclose(out);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + target.string());
    }
    syncFolder(folder_);
    if (automatic) keepNewestAutomatic(name);
    return name;
}

// Automatic backups are listed, oldest first, in a file of the folder (their names are like
// manual ones, which stay until deleted); beyond the number kept the oldest go.
void Backups::keepNewestAutomatic(const std::string &added)
{
    const fs::path list = folder_ / kAutomaticList;
    std::vector<std::string> names;
    {
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);)
            if (isPlainName(line) && line != added && fs::exists(folder_ / line)) names.push_back(line);
    }
    names.push_back(added);
    const std::size_t kept = std::max<std::size_t>(1, state_.config.automaticBackupsKept);
    std::error_code ec;
    while (names.size() > kept) {
        fs::remove(folder_ / names.front(), ec);
        names.erase(names.begin());
    }
    std::string text;
    for (const std::string &n : names)
        text += n + "\n";
    writeFileAtomically(list, text);
}

std::vector<BackupInfo> Backups::listing(const std::string &suffix)
{
    std::vector<std::pair<fs::file_time_type, BackupInfo>> found;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder_, ec)) {
        const std::string file = entry.path().filename().string();
        // Plain files only: a link placed in the folder is never followed.
        if (!isPlainName(file) || !endsWith(file, suffix) || !entry.is_regular_file(ec) || entry.is_symlink(ec))
            continue;
        BackupInfo info;
        info.name = suffix == ".sql" ? file : file.substr(0, file.size() - suffix.size());
        info.size = entry.file_size(ec);
        const auto modified = entry.last_write_time(ec);
        const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            modified - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
        info.date = formatTime(system, "%Y-%m-%dT%H:%M:%S");
        found.emplace_back(modified, std::move(info));
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second.name > b.second.name;
    });
    std::vector<BackupInfo> out;
    for (auto &[time, info] : found)
        out.push_back(std::move(info));
    return out;
}

std::vector<BackupInfo> Backups::databaseBackups()
{
    return listing(".sql");
}

std::vector<BackupInfo> Backups::fullBackups()
{
    std::vector<BackupInfo> out = listing(".tar.gz");
    for (BackupInfo &info : out)
        info.version = manifestVersion(folder_ / (info.name + ".tar.gz"));
    return out;
}

fs::path Backups::listed(const std::string &name, const std::string &suffix)
{
    // Names arrive unescaped in paths and bodies: only plain file names that the folder's
    // own listing holds are ever resolved.
    if (!isPlainName(name)) throw HttpError(400, std::string(kBadName));
    for (const BackupInfo &info : listing(suffix))
        if (info.name == name) return folder_ / (suffix == ".sql" ? name : name + suffix);
    throw HttpError(404, std::string(kNoBackup));
}

fs::path Backups::databaseBackup(const std::string &name)
{
    return listed(name, ".sql");
}
fs::path Backups::fullBackup(const std::string &name)
{
    return listed(name, ".tar.gz");
}

MappedBackup Backups::readBackup(const fs::path &file)
{
    return MappedBackup(file, std::max(state_.config.maxRestoreBytes, state_.config.maxUploadBody));
}

namespace {
// Writes the dump into the file, refusing it (and so the backup) once it passes the limit
// a restore accepts: a backup that cannot be restored is not made.
void writeDump(Connection &c, std::FILE *out, std::size_t limit)
{
    std::size_t written = 0;
    dumpDatabase(c, [&](std::string_view piece) {
        written += piece.size();
        if (written > limit) throw HttpError(409, std::string(kBackupTooLarge), true);
        if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size()) {
            if (diskRefused()) throw DiskFilled();
            throw std::runtime_error("cannot write the backup");
        }
    });
}
} // namespace

void Backups::makeRoom(std::uint64_t needed)
{
    const DiskSpace space = diskSpaceOf(state_.config.diskSpace, folder_);
    if (space.free >= needed) return;
    // The reserve is kept for this: a backup may take its room.
    DiskReserve *reserve = state_.reserve.get();
    if (reserve && reserve->inPlace() && space.free + reserve->bytes() >= needed && reserve->release()) return;
    throw noRoom();
}

template <typename Result>
Result Backups::withRoom(const std::function<Result()> &work)
{
    try {
        return work();
    } catch (const DiskFilled &) {
        // The disk filled while it was written: once more with the reserve's room, if kept.
        if (!state_.reserve || !state_.reserve->release()) throw;
    }
    return work();
}

std::string Backups::createDatabaseBackup(bool automatic)
{
    return withRoom<std::string>([&] {
        auto lease = state_.database->acquire();
        makeRoom(leastDumpBytes(*lease));
        return writeBackupFile(
            "db_", ".sql", [&](std::FILE *out) { writeDump(*lease, out, state_.config.maxRestoreBytes); }, automatic);
    });
}

BackupInfo Backups::createFullBackup()
{
    return withRoom<BackupInfo>([this] { return writeFullBackup(); });
}

BackupInfo Backups::writeFullBackup()
{
    Json settings = Json::object();
    // The dump goes to a scratch file first: its size heads its member in the archive.
    const fs::path dumpFile = folder_ / ("." + hexOf(crypto::randomBytes(8)) + ".dump.tmp");
    struct Remove
    {
        const fs::path &file;
        ~Remove()
        {
            std::error_code ec;
            fs::remove(file, ec);
        }
    } remove{dumpFile};
    std::uint64_t dumpSize = 0;
    const std::size_t limit = state_.config.maxRestoreBytes;
    {
        auto lease = state_.database->acquire();
        // The dump, then the archive of about its size at the most.
        makeRoom(leastDumpBytes(*lease));
        std::FILE *out = std::fopen(dumpFile.c_str(), "wbe");
        if (!out) throw std::runtime_error("cannot create " + dumpFile.string());
        try {
            writeDump(*lease, out, limit);
        } catch (...) {
            std::fclose(out);
            throw;
        }
        errno = 0;
        if (std::fclose(out) != 0) {
            if (diskRefused()) throw DiskFilled();
            throw std::runtime_error("cannot write " + dumpFile.string());
        }
        dumpSize = fs::file_size(dumpFile);
        auto rows = lease->query("SELECT key, value FROM settings ORDER BY key");
        while (rows.step())
            settings[rows.text(0)] = rows.text(1);
    }
    const ServerConfig &config = state_.config;
    // Nothing secret: the token-signing secret stays out, and the password hashes are only
    // in the dump, as in any database backup.
    const Json serverSettings{{"server",
                               {{"databaseName", config.databaseName},
                                {"bindAddress", config.bindAddress},
                                {"port", config.port}}},
                              {"settings", settings}};
    const Json manifest{{"format", kFullFormat},
                        {"version", kFullBackupVersion},
                        {"createdAt", formatTime(now(), "%Y-%m-%dT%H:%M:%S")},
                        {"database", config.databaseName},
                        {"schemaVersion", kSchemaVersion},
                        {"members", Json::array({kDumpMember, kSettingsMember})}};
    const std::string manifestText = manifest.dump(2) + "\n";
    const std::string settingsText = serverSettings.dump(2) + "\n";
    const std::uint64_t unpacked =
        512 + manifestText.size() + 511 + 512 + dumpSize + 511 + 512 + settingsText.size() + 511 + 1024;
    if (unpacked > limit) throw HttpError(409, std::string(kBackupTooLarge), true);

    const std::string file = writeBackupFile(
        "full_", ".tar.gz",
        [&](std::FILE *out) {
            archive::GzipFileWriter gz(out);
            auto member = [&](const char *name, const std::string &text) {
                gz.write(archive::tarHeader(name, text.size()));
                gz.write(text);
                gz.write(archive::tarPadding(text.size()));
            };
            member(kManifestMember, manifestText);
            gz.write(archive::tarHeader(kDumpMember, dumpSize));
            std::ifstream in(dumpFile, std::ios::binary);
            std::vector<char> chunk(256 * 1024);
            std::uint64_t copied = 0;
            while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
                gz.write(std::string_view(chunk.data(), std::size_t(in.gcount())));
                copied += std::uint64_t(in.gcount());
            }
            if (copied != dumpSize) throw std::runtime_error("the dump changed while it was archived");
            gz.write(archive::tarPadding(dumpSize));
            member(kSettingsMember, settingsText);
            gz.write(archive::tarEnd());
            gz.finish();
        },
        false);
    const std::string name = file.substr(0, file.size() - std::strlen(".tar.gz"));
    for (BackupInfo info : fullBackups())
        if (info.name == name) return info;
    throw std::runtime_error("the new full backup is not listed");
}

std::string Backups::restoreDump(std::string_view sql)
{
    if (sql.size() > state_.config.maxRestoreBytes) throw HttpError(413, std::string(kTooLarge));
    Database &database = *state_.database;
    ScratchFile scratch(database.file().parent_path(), "sqlite3");
    loadDump(scratch.path(), sql);
    checkLoaded(scratch.path());
    syncFile(scratch.path());

    std::string taken;
    database.exclusively([&] {
        // The database being replaced is kept as a backup first; without it, no swap.
        std::optional<std::string> schedule;
        {
            Connection live(database.file());
            schedule = readSetting(live, kScheduleKey);
            taken = writeBackupFile(
                "db_", ".sql", [&](std::FILE *out) { writeDump(live, out, state_.config.maxRestoreBytes); }, true);
        }
        // The daily backup is the server's own setting, not part of the data restored: the
        // restored file goes into place already holding the live one (or none, as before).
        {
            Connection loaded(scratch.path());
            if (schedule)
                writeSetting(loaded, kScheduleKey, *schedule);
            else
                loaded.run("DELETE FROM settings WHERE key = ?", std::string(kScheduleKey));
        }
        // Every connection is closed, so the WAL has been written back; what is left of it
        // belongs to the old file and must not meet the new one.
        std::error_code ec;
        for (const char *suffix : {"-wal", "-shm"})
            fs::remove(database.file().string() + suffix, ec);
        if (::rename(scratch.path().c_str(), database.file().c_str()) != 0)
            throw std::runtime_error("cannot move the restored database into place");
        syncFolder(database.file().parent_path());
        Connection restored(database.file());
        prepareSchema(restored);
        ensureCreatedAt(restored);
    });
    return taken;
}

ScratchFile Backups::receiveUpload(const BodyReader &read)
{
    ScratchFile file(state_.database->file().parent_path(), "upload");
    const std::size_t limit = state_.config.maxUploadBody;
    std::size_t received = 0;
    bool tooLarge = false;
    std::exception_ptr failed;
    // The header's length was checked before the body was read; it is counted again here.
    // Failures wait until the HTTP library has returned.
    const bool whole = read([&](const char *data, std::size_t size) {
        received += size;
        if (received > limit) {
            tooLarge = true;
            return false;
        }
        try {
            file.write(std::string_view(data, size));
        } catch (...) {
            failed = std::current_exception();
            return false;
        }
        return true;
    });
    if (failed) std::rethrow_exception(failed);
    if (tooLarge) throw HttpError(413, std::string(kTooLarge));
    if (!whole) throw HttpError(400, std::string(kDamaged));
    file.close();
    return file;
}

std::string Backups::restoreArchive(const fs::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw HttpError(404, std::string(kNoBackup));
    struct Close
    {
        int fd;
        ~Close() { ::close(fd); }
    } closing{fd};
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw HttpError(404, std::string(kNoBackup));
    if (std::uint64_t(info.st_size) > std::max(state_.config.maxUploadBody, state_.config.maxRestoreBytes))
        throw HttpError(413, std::string(kTooLarge));

    // Each member goes to a file of its own as it is unpacked; only the manifest, a few
    // hundred bytes in a backup of ours, is read into memory.
    constexpr std::size_t kLargestManifest = 64 * 1024;
    const fs::path folder = state_.database->file().parent_path();
    ScratchFile dump(folder, "sql");
    ScratchFile settings(folder, "json");
    std::string manifestText;
    std::set<std::string> seen;
    try {
        archive::TarGzReader reader(
            [fd](char *into, std::size_t capacity) {
                ssize_t n;
                do
                    n = ::read(fd, into, capacity);
                while (n < 0 && errno == EINTR);
                if (n < 0) throw std::runtime_error("cannot read the archive");
                return std::size_t(n);
            },
            state_.config.maxRestoreBytes);
        while (const auto member = reader.next()) {
            // Only the members a full backup of ours holds, each once.
            const bool known =
                member->name == kManifestMember || member->name == kDumpMember || member->name == kSettingsMember;
            if (!known || member->type != '0' || !seen.insert(member->name).second) {
                logProblem("full restore refused: unexpected member " + member->name);
                throw HttpError(400, std::string(kBadArchive));
            }
            if (member->name == kManifestMember) {
                if (member->size > kLargestManifest) {
                    logProblem("full restore refused: a manifest of " + std::to_string(member->size) + " bytes");
                    throw HttpError(400, std::string(kBadArchive));
                }
                reader.data([&](std::string_view piece) { manifestText += piece; });
            } else {
                ScratchFile &target = member->name == kDumpMember ? dump : settings;
                reader.data([&](std::string_view piece) { target.write(piece); });
                target.close();
            }
        }
    } catch (const archive::ArchiveTooLarge &error) {
        logProblem(std::string("full restore refused: ") + error.what());
        throw HttpError(413, std::string(kTooLarge));
    } catch (const archive::ArchiveError &error) {
        logProblem(std::string("full restore refused: ") + error.what());
        throw HttpError(400, std::string(kBadArchive));
    }
    const Json manifest = parseJson(manifestText);
    if (!manifest.is_object() || manifest.value("format", "") != kFullFormat || !manifest.contains("version")
        || !manifest["version"].is_number_integer())
        throw HttpError(400, std::string(kBadArchive));
    if (manifest["version"].get<std::int64_t>() > kFullBackupVersion) throw HttpError(400, std::string(kNewer));
    // The settings were written by the server, from texts no longer than a request carries.
    if (seen.count(kSettingsMember) && !isJsonObjectFile(settings.path(), state_.config.maxJsonBody))
        throw HttpError(400, std::string(kBadArchive));
    if (!seen.count(kDumpMember)) throw HttpError(400, std::string(kBadArchive));
    // The database holds the settings as well; the settings member is there to be read. The
    // dump is mapped one zeroed byte longer, as a stored dump is (see loadDump).
    const MappedBackup sql(dump.path(), state_.config.maxRestoreBytes);
    return restoreDump(sql.bytes());
}

BackupSchedule Backups::schedule()
{
    BackupSchedule s;
    auto lease = state_.database->acquire();
    const Json stored = Json::parse(readSetting(*lease, kScheduleKey).value_or("{}"), nullptr, false);
    if (!stored.is_object()) return s;
    if (auto it = stored.find("enabled"); it != stored.end() && it->is_boolean()) s.enabled = it->get<bool>();
    if (auto it = stored.find("hour"); it != stored.end() && it->is_number_integer()) s.hour = it->get<int>();
    if (auto it = stored.find("minute"); it != stored.end() && it->is_number_integer()) s.minute = it->get<int>();
    return s;
}

// The scheduler reads the schedule on every tick, so a change takes effect at the next one.
void Backups::setSchedule(const BackupSchedule &schedule)
{
    auto lease = state_.database->acquire();
    writeSetting(*lease, kScheduleKey,
                 Json{{"enabled", schedule.enabled}, {"hour", schedule.hour}, {"minute", schedule.minute}}.dump());
}

void Backups::giveBackRoom()
{
    DiskReserve *reserve = state_.reserve.get();
    // As short of room as the log's cut after each commit says.
    const bool tight = state_.database->logTight();
    {
        auto lease = state_.database->acquire(Database::Use::Writing);
        if (!givesPagesBack(*lease)) return;
        std::uint64_t left = freePageBytes(*lease);
        // On a disk short of room every page counts.
        if (left == 0 || (!tight && left < kGiveBackFrom)) return;
        const std::uint64_t page = std::max<std::uint64_t>(1, pageSize(*lease));
        // Moving a page takes a few pages of the log, whose room is what the disk has left:
        // a step at a time, each sized to that room, and the log cut back after each.
        std::uint64_t step = 0;
        while (left > 0) {
            const std::uint64_t room = diskSpaceOf(state_.config.diskSpace, folder_).free;
            if (step == 0) step = std::clamp<std::uint64_t>(room / (kLogPagesPerMove * page), 1, left / page + 1);
            try {
                Transaction tx(*lease);
                giveBackFreePages(*lease, step);
                // The file's freed end goes back to the disk when the log is copied into it.
                state_.database->cutLogAfterCommit();
                tx.commit();
            } catch (const DbError &error) {
                if (std::string_view(error.what()).find("disk is full") == std::string_view::npos) throw;
                // The reserve is for making room; without it, a smaller step.
                if (!(reserve && reserve->release())) {
                    if (step == 1) throw;
                    step /= 2;
                }
                continue;
            }
            step = 0;
            const std::uint64_t now = freePageBytes(*lease);
            if (now >= left) break;
            left = now;
        }
    }
    if (reserve) reserve->restore(true);
}

void Backups::giveBackSoon()
{
    {
        std::lock_guard lock(scheduleMutex_);
        giveBackDue_ = true;
    }
    wake_.notify_all();
}

void Backups::startScheduler()
{
    std::lock_guard lock(scheduleMutex_);
    if (scheduler_.joinable()) return;
    stopping_ = false;
    scheduler_ = std::thread([this] { runScheduler(); });
}

void Backups::stopScheduler()
{
    {
        std::lock_guard lock(scheduleMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (scheduler_.joinable()) scheduler_.join();
}

void Backups::runScheduler()
{
    auto previous = now();
    std::unique_lock lock(scheduleMutex_);
    // Room freed inside the file while the server was stopped goes back at once.
    giveBackDue_ = true;
    while (!stopping_) {
        wake_.wait_for(lock, state_.config.backupCheckInterval, [this] { return stopping_ || giveBackDue_; });
        if (stopping_) break;
        giveBackDue_ = false;
        lock.unlock();
        const auto current = now();
        try {
            giveBackRoom();
        } catch (const std::exception &error) {
            logProblem(std::string("giving freed room back failed: ") + error.what());
        }
        try {
            if (scheduleDue(schedule(), previous, current)) {
                const std::string name = createDatabaseBackup(true);
                std::printf("publishing-server: scheduled backup %s\n", name.c_str());
                std::fflush(stdout);
            }
        } catch (const std::exception &error) {
            logProblem(std::string("scheduled backup failed: ") + error.what());
        }
        if (current > previous) previous = current;
        lock.lock();
    }
}

} // namespace pubserver
