#pragma once
// What the backup files share inside the server: the Arabic refusals, the problem log, and the
// checks a restore runs on a dump before it replaces the live database.
#include "database.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pubserver::backup_detail {

inline constexpr std::string_view kBadName = "اسم النسخة الاحتياطية غير صالح";
inline constexpr std::string_view kNoBackup = "النسخة الاحتياطية غير موجودة";
inline constexpr std::string_view kTooLarge = "حجم النسخة الاحتياطية أكبر من المسموح";
inline constexpr std::string_view kDamaged = "ملف النسخة الاحتياطية تالف أو غير مكتمل";
inline constexpr std::string_view kForbidden = "ملف النسخة الاحتياطية يحتوي على أوامر غير مسموح بها";
inline constexpr std::string_view kForeign = "الملف ليس نسخة احتياطية لقاعدة بيانات هذا البرنامج";
inline constexpr std::string_view kNewer = "النسخة الاحتياطية من إصدار أحدث من الخادم";
inline constexpr std::string_view kNoAdministrator = "النسخة الاحتياطية لا تحتوي على حساب مدير نشط";
inline constexpr std::string_view kBadArchive = "ملف النسخة الكاملة غير صالح أو يحتوي على مسارات غير مسموح بها";

void logProblem(const std::string &what);
std::string hexOf(const std::string &bytes);

// Files: written whole or not at all, and flushed to the disk with their folder.
void writeFileAtomically(const std::filesystem::path &target, const std::string &content);
void syncFolder(const std::filesystem::path &folder);
void syncFile(const std::filesystem::path &file);
// One JSON object, nested no deeper than the server accepts, with no run of characters longer
// than `longest`; read a piece at a time, never built.
bool isJsonObjectFile(const std::filesystem::path &file, std::size_t longest);

// Runs a dump's statements in a new database file, refusing any statement a dump of ours does
// not hold. `sql` is followed by a NUL byte.
void loadDump(const std::filesystem::path &scratch, std::string_view sql);
// The loaded dump must be a sound database of this server (HttpError 400 with the reason).
void checkLoaded(const std::filesystem::path &scratch);

} // namespace pubserver::backup_detail
