#include "page_cache.h"

#include "switches.h"

#include <sqlite3.h>

#include <atomic>
#include <new>

namespace pubserver {

namespace {
// SQLite's page cache remembers the highest page number it has held and, at the end of
// every write transaction, drops the pages past the file's end: when that number lies more
// than its hash table's size past the end, it walks the whole cache to find them. A b-tree
// split that reorders its new pages swaps them through a stand-in number past 1 GB, so
// nearly every batch of saves walked the writer's whole cache (0.6 ms of its turn, with
// 64 MB). This layer over the default cache keeps its own highest number, the stand-in
// aside, and passes a drop on only when a page may lie at or past the limit.
constexpr unsigned kPendingByte = 0x40000000; // SQLite's default; the stand-in is its page
sqlite3_pcache_methods2 defaultCache{};
std::atomic<std::uint64_t> dropsSkipped{0};

struct TrackedCache
{
    sqlite3_pcache *inner;
    unsigned standIn; // the page of the pending byte, never a page of the file
    unsigned highest = 0; // highest page number held since the last drop, the stand-in aside
    int standInHeld = 0; // pages moved to the stand-in and not yet moved away
};

TrackedCache &tracked(sqlite3_pcache *cache)
{
    return *reinterpret_cast<TrackedCache *>(cache);
}

int trackedInit(void *arg)
{
    return defaultCache.xInit ? defaultCache.xInit(arg) : SQLITE_OK;
}
void trackedShutdown(void *arg)
{
    if (defaultCache.xShutdown) defaultCache.xShutdown(arg);
}
sqlite3_pcache *trackedCreate(int pageSize, int extra, int purgeable)
{
    sqlite3_pcache *inner = defaultCache.xCreate(pageSize, extra, purgeable);
    if (!inner) return nullptr;
    auto *cache = new (std::nothrow) TrackedCache{inner, kPendingByte / unsigned(pageSize) + 1};
    if (!cache) {
        defaultCache.xDestroy(inner);
        return nullptr;
    }
    return reinterpret_cast<sqlite3_pcache *>(cache);
}
void trackedCachesize(sqlite3_pcache *cache, int pages)
{
    defaultCache.xCachesize(tracked(cache).inner, pages);
}
int trackedPagecount(sqlite3_pcache *cache)
{
    return defaultCache.xPagecount(tracked(cache).inner);
}
sqlite3_pcache_page *trackedFetch(sqlite3_pcache *cache, unsigned key, int create)
{
    TrackedCache &c = tracked(cache);
    sqlite3_pcache_page *page = defaultCache.xFetch(c.inner, key, create);
    // Fetching the stand-in itself counts it as any page (the default's walks then).
    if (page && key > c.highest) c.highest = key;
    return page;
}
void trackedUnpin(sqlite3_pcache *cache, sqlite3_pcache_page *page, int discard)
{
    defaultCache.xUnpin(tracked(cache).inner, page, discard);
}
void trackedRekey(sqlite3_pcache *cache, sqlite3_pcache_page *page, unsigned from, unsigned to)
{
    TrackedCache &c = tracked(cache);
    defaultCache.xRekey(c.inner, page, from, to);
    if (from == c.standIn && c.standInHeld > 0) --c.standInHeld;
    if (to == c.standIn)
        ++c.standInHeld;
    else if (to > c.highest)
        c.highest = to;
}
void trackedTruncate(sqlite3_pcache *cache, unsigned limit)
{
    TrackedCache &c = tracked(cache);
    if (c.standInHeld == 0 && limit > c.highest) {
        dropsSkipped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    defaultCache.xTruncate(c.inner, limit);
    if (limit > 0 && c.highest >= limit) c.highest = limit - 1;
    if (limit <= c.standIn) c.standInHeld = 0;
}
void trackedDestroy(sqlite3_pcache *cache)
{
    defaultCache.xDestroy(tracked(cache).inner);
    delete &tracked(cache);
}
void trackedShrink(sqlite3_pcache *cache)
{
    defaultCache.xShrink(tracked(cache).inner);
}
} // namespace

void installPageCache()
{
    static const bool installed = [] {
        if (!switchedOn(kPageCacheSwitch)) return false;
        sqlite3_pcache_methods2 methods{};
        if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &methods) != SQLITE_OK || !methods.xCreate || !methods.xTruncate
            || !methods.xRekey || !methods.xShrink)
            return false;
        defaultCache = methods;
        static sqlite3_pcache_methods2 wrapper{};
        wrapper.iVersion = 1;
        wrapper.pArg = methods.pArg;
        wrapper.xInit = trackedInit;
        wrapper.xShutdown = trackedShutdown;
        wrapper.xCreate = trackedCreate;
        wrapper.xCachesize = trackedCachesize;
        wrapper.xPagecount = trackedPagecount;
        wrapper.xFetch = trackedFetch;
        wrapper.xUnpin = trackedUnpin;
        wrapper.xRekey = trackedRekey;
        wrapper.xTruncate = trackedTruncate;
        wrapper.xDestroy = trackedDestroy;
        wrapper.xShrink = trackedShrink;
        return sqlite3_config(SQLITE_CONFIG_PCACHE2, &wrapper) == SQLITE_OK;
    }();
    (void)installed;
}

std::uint64_t pageCacheDropsSkipped()
{
    return dropsSkipped.load(std::memory_order_relaxed);
}

} // namespace pubserver
