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
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pubserver {

struct ServerState;

struct BackupInfo
{
    std::string name;
    std::uintmax_t size = 0;
    std::string date;              // local time of the file, ISO-8601 without a zone
    std::optional<Json> version;   // full backups: the manifest's format version
    Json toJson() const;
};

struct BackupSchedule
{
    bool enabled = false;
    int hour = 2;
    int minute = 0;
};

// The whole database as SQL text, read in one snapshot: CREATE TABLE, INSERT per row and
// CREATE INDEX statements inside BEGIN/COMMIT, like the sqlite3 shell's ".dump".
std::string dumpDatabase(Connection &c);

// True when the daily time hour:minute (local time) falls after `previous` and not after `now`.
bool scheduleDue(const BackupSchedule &schedule, std::chrono::system_clock::time_point previous,
                 std::chrono::system_clock::time_point now);

inline constexpr int kFullBackupVersion = 1;

class Backups
{
public:
    explicit Backups(ServerState &state);  // creates the folder <data>/backups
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
    std::string readBackup(const std::filesystem::path &file);

    // Each answers the new backup's name. Must not be called while holding a lease.
    std::string createDatabaseBackup();
    BackupInfo createFullBackup();

    // Replace the live database with the dump's or the archive's, after the checks. Must
    // not be called while holding a lease. Answer the name of the backup taken of the
    // database that was replaced.
    std::string restoreDump(const std::string &sql);
    std::string restoreArchive(const std::string &bytes);

    BackupSchedule schedule();
    void setSchedule(const BackupSchedule &schedule);
    void startScheduler();
    void stopScheduler();

private:
    std::chrono::system_clock::time_point now() const;
    void removeLeftovers();
    std::string writeBackupFile(const std::string &prefix, const std::string &suffix, const std::string &content);
    std::vector<BackupInfo> listing(const std::string &suffix);
    std::filesystem::path listed(const std::string &name, const std::string &suffix);
    void runScheduler();

    ServerState &state_;
    std::filesystem::path folder_;
    std::mutex writeMutex_;  // picks unique names

    std::mutex scheduleMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread scheduler_;
};

} // namespace pubserver
