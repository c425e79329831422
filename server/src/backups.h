#pragma once
// Backups of the database: SQL text dumps ("db_YYYY-MM-DD_HH-MM-SS.sql") and full backups
// ("full_YYYY-MM-DD_HH-MM-SS", a tar.gz of a dump, a manifest and the non-secret settings);
// restores checked in a scratch database before the live file is swapped; and the daily
// backup run by a thread of the server. Refusals are HttpError with an Arabic text.
#include "database.h"
#include "json.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pubserver {

struct ServerState;

struct BackupInfo
{
    std::string name;
    std::uintmax_t size = 0;
    std::string date; // local time of the file, ISO-8601 without a zone
    std::optional<Json> version; // full backups: the manifest's format version
    Json toJson() const;
};

struct BackupSchedule
{
    bool enabled = false;
    int hour = 2;
    int minute = 0;
};

// The whole database as SQL text, read in one snapshot: CREATE TABLE, INSERT per row and
// CREATE INDEX statements inside BEGIN/COMMIT, like the sqlite3 shell's ".dump". Handed to
// `sink` piece by piece; the second form collects it.
void dumpDatabase(Connection &c, const std::function<void(std::string_view)> &sink);
std::string dumpDatabase(Connection &c);

// A backup file's bytes, mapped rather than read: restores never copy a whole file into
// memory. Followed by a NUL byte, as a std::string's are. HttpError 404 when it is not a
// regular file, 413 above `limit`.
class MappedBackup
{
public:
    MappedBackup(const std::filesystem::path &file, std::size_t limit);
    ~MappedBackup();
    MappedBackup(const MappedBackup &) = delete;
    MappedBackup &operator=(const MappedBackup &) = delete;
    std::string_view bytes() const { return {data_ ? data_ : "", size_}; }

private:
    const char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

// A file of a restore's own beside the live database (the same file system, so that the
// restored database goes into place by a rename), removed with this object; the next start
// removes what a killed restore left ("restore-<16 hex digits>.<extension>").
class ScratchFile
{
public:
    ScratchFile(const std::filesystem::path &folder, const std::string &extension);
    ~ScratchFile();
    ScratchFile(ScratchFile &&other) noexcept;
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    ScratchFile &operator=(ScratchFile &&) = delete;
    const std::filesystem::path &path() const { return path_; }
    // Appends to the file (made on the first write); close() checks that all of it was
    // written. Both throw std::runtime_error when the disk refuses.
    void write(std::string_view bytes);
    void close();

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Hands each piece of a request's body to its argument as it arrives; false when the body
// did not arrive whole or the argument refused a piece.
using BodyReader = std::function<bool(const std::function<bool(const char *, std::size_t)> &)>;

// True when the daily time hour:minute (local time) falls after `previous` and not after `now`.
bool scheduleDue(const BackupSchedule &schedule, std::chrono::system_clock::time_point previous,
                 std::chrono::system_clock::time_point now);

inline constexpr int kFullBackupVersion = 1;

class Backups
{
public:
    explicit Backups(ServerState &state); // creates the folder <data>/backups
    ~Backups();
    Backups(const Backups &) = delete;
    Backups &operator=(const Backups &) = delete;

    const std::filesystem::path &folder() const { return folder_; }

    // Newest first.
    std::vector<BackupInfo> databaseBackups();
    std::vector<BackupInfo> fullBackups();
    // The file of the backup listed under `name`: 400 for a name that is not a plain file
    // name, 404 for one that is not listed.
    std::filesystem::path databaseBackup(const std::string &name);
    std::filesystem::path fullBackup(const std::string &name);
    // A backup file's bytes, refused (413) above the restore limit.
    MappedBackup readBackup(const std::filesystem::path &file);
    // An uploaded body, kept in a scratch file as it arrives: 413 above the upload limit,
    // 400 when it did not arrive whole.
    ScratchFile receiveUpload(const BodyReader &read);

    // Each answers the new backup's name. Must not be called while holding a lease. A
    // backup larger than a restore accepts is refused (409, an Arabic "error"), and one the
    // disk has no room for (507, an Arabic "error": before it is written when the disk's free
    // space, the reserve's room included, is below the database's size, or when a write
    // finds the disk full). Automatic
    // ones (the schedule, before clearing and restoring) are kept to the newest
    // ServerConfig::automaticBackupsKept; manual ones stay until deleted.
    std::string createDatabaseBackup(bool automatic = false);
    BackupInfo createFullBackup();

    // Replace the live database with the dump's or the archive's, after the checks. Must
    // not be called while holding a lease. Answer the name of the backup taken of the
    // database that was replaced. The daily schedule stays the server's, whatever the
    // backup held. The dump is followed by a NUL byte (a std::string's or a
    // MappedBackup's bytes). The archive is read from its file a piece at a time, and each
    // member unpacked straight into a scratch file.
    std::string restoreDump(std::string_view sql);
    std::string restoreArchive(const std::filesystem::path &file);

    BackupSchedule schedule();
    void setSchedule(const BackupSchedule &schedule);
    // The scheduler's thread also gives the database's freed pages back to the disk (from a
    // megabyte on, or every one on a disk short of room) when it starts and at each tick.
    void startScheduler();
    void stopScheduler();
    void giveBackRoom();
    // Wakes the scheduler's thread to give freed pages back now (after a delete).
    void giveBackSoon();

private:
    std::chrono::system_clock::time_point now() const;
    BackupInfo writeFullBackup();
    // 507 when the disk has not `needed` bytes free (with the reserve given back for it).
    void makeRoom(std::uint64_t needed);
    // `work`, and once more when the disk filled under it and the reserve could be given back.
    template <typename Result>
    Result withRoom(const std::function<Result()> &work);
    void removeLeftovers();
    // Writes a new backup through `produce` into a scratch file, then moves it into place.
    std::string writeBackupFile(const std::string &prefix, const std::string &suffix,
                                const std::function<void(std::FILE *)> &produce, bool automatic);
    void keepNewestAutomatic(const std::string &added);
    std::vector<BackupInfo> listing(const std::string &suffix);
    std::filesystem::path listed(const std::string &name, const std::string &suffix);
    void runScheduler();

    ServerState &state_;
    std::filesystem::path folder_;
    std::mutex writeMutex_; // picks unique names

    std::mutex scheduleMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool giveBackDue_ = false;
    std::thread scheduler_;
};

} // namespace pubserver
