#pragma once
// The switches of the pieces that lean on another program's internals (listed with what each
// relies on in docs/ARCHITECTURE.md): each is on unless its environment variable is "0".
#include <cstdlib>
#include <cstring>

namespace pubserver {

// One list reading connections share of the file's memory map (shared_map_vfs.h).
inline constexpr const char *kSharedMapSwitch = "PUBLISHING_SHARED_MAP";
// The file's pages read once after a start (Database::warmInBackground).
inline constexpr const char *kWarmPagesSwitch = "PUBLISHING_WARM_PAGES";
// The writer's file layer (log_writes_vfs.h).
inline constexpr const char *kLogWritesSwitch = "PUBLISHING_LOG_WRITES";
// The layer over SQLite's page cache (page_cache.h), read at SQLite's first use only.
inline constexpr const char *kPageCacheSwitch = "PUBLISHING_PAGE_CACHE";
// The journal's whole list kept in memory (kept_list.h).
inline constexpr const char *kKeptJournalSwitch = "PUBLISHING_KEPT_JOURNAL";
// The kept journal's room in 2 MB pages (kept_list.cpp).
inline constexpr const char *kKeptHugePagesSwitch = "PUBLISHING_KEPT_HUGE_PAGES";

inline constexpr const char *kAllSwitches[] = {kSharedMapSwitch, kWarmPagesSwitch,   kLogWritesSwitch,
                                               kPageCacheSwitch, kKeptJournalSwitch, kKeptHugePagesSwitch};

inline bool switchedOn(const char *variable)
{
    const char *value = std::getenv(variable);
    return !value || std::strcmp(value, "0") != 0;
}

} // namespace pubserver
