#include "database.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace pubserver {

namespace {
constexpr int kBusyTimeoutMs = 10000;
// Syncs of the log under way at once: a batch committed during a sync gets the next one
// without waiting for the first to end.
constexpr int kSyncsAtOnce = 2;

[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
// The writer's log file through a thin layer over the system's file layer: SQLite writes a
// commit into the log as two write calls per page (the frame's header, then the page), some
// two hundred calls for a batch of saves, most of its COMMIT's time. Here they gather in
// memory and go to the file in one call when the commit's last page is written (its header
// holds the file's size in pages; every other frame's holds 0), before SQLite publishes
// the commit to the readers and to the checkpointer, and with that call's result: a full
// disk fails the COMMIT as it did. A write over frames already in the log (SQLite mending
// their check sums after the commit's last page) and any other use of the file write what is
// gathered first, then go straight to the file.
// A save's undo (the journal of its savepoint, within its batch's transaction: the pages it
// changed, as they were) is a file of this layer's in memory: SQLite keeps 64 KB of it in
// memory and writes the rest to a temporary file, a write call per page, which took a third
// of a sales invoice's time in the writer's turn. From `kUndoInMemory` on it goes to a
// temporary file too (a long document's undo). Every other file, and everything else, goes
// straight to the system's layer.
constexpr const char *kLogWritesVfs = "pubserver-log-writes";
constexpr std::size_t kUndoInMemory = 8 * 1024 * 1024;
constexpr std::size_t kGatherAtMost = 1024 * 1024;
// The system's layer writes less than 128 KB a call.
constexpr std::size_t kWritePiece = 64 * 1024;
constexpr int kFrameHeader = 24;
// Room of an undo journal kept for the next one (each batch's transaction opens its own):
// growing a new one page by page cost a seventh of a sale's work in the writer's turn,
// most of it in filling and copying fresh memory.
constexpr std::size_t kUndoRoomKept = 1024 * 1024;

// An undo journal's bytes: `size` of them in use, `room` allocated.
struct UndoBytes
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t room = 0;
};

std::mutex spareUndoMutex;
UndoBytes spareUndo; // the room of the last undo journal closed

UndoBytes takeUndoRoom()
{
    std::lock_guard lock(spareUndoMutex);
    UndoBytes bytes = std::move(spareUndo);
    spareUndo = UndoBytes{};
    bytes.size = 0;
    return bytes;
}

void keepUndoRoom(UndoBytes bytes)
{
    if (!bytes.data || bytes.room > kUndoRoomKept) return;
    std::lock_guard lock(spareUndoMutex);
    if (bytes.room > spareUndo.room) spareUndo = std::move(bytes);
}

struct GatheredFile
{
    sqlite3_file base;
    sqlite3_file *real = nullptr; // the system's file, right behind this one
    bool gathers = false;
    bool commitFrame = false; // the last header written was a commit's
    sqlite3_int64 start = 0;
    std::string pending;
    // Where the log's frames end, as written here: the log starts over with its header at 0.
    sqlite3_int64 logEnd = 0;
    // An undo journal held here: its whole content (the system's file is opened once it grows
    // past kUndoInMemory).
    bool inMemory = false;
    int flags = 0;
    UndoBytes content;
};

sqlite3_vfs *systemVfs = nullptr;

GatheredFile &gathered(sqlite3_file *file)
{
    return *reinterpret_cast<GatheredFile *>(file);
}

int writeInPieces(sqlite3_file *real, const char *data, std::size_t amount, sqlite3_int64 offset);

// The log file whose writes this thread holds back, if any: written at the latest when
// SQLite publishes a commit to the readers (its barrier between the two copies of the log's
// index header), should a version of SQLite write a commit's pages in another order.
thread_local GatheredFile *heldBack = nullptr;

int writeGathered(GatheredFile &f)
{
    if (heldBack == &f) heldBack = nullptr;
    if (f.pending.empty()) return SQLITE_OK;
    const int rc = writeInPieces(f.real, f.pending.data(), f.pending.size(), f.start);
    f.pending.clear();
    return rc;
}

// Writes a piece at a time (see kWritePiece).
int writeInPieces(sqlite3_file *real, const char *data, std::size_t amount, sqlite3_int64 offset)
{
    int rc = SQLITE_OK;
    for (std::size_t at = 0; at < amount && rc == SQLITE_OK; at += kWritePiece)
        rc = real->pMethods->xWrite(real, data + at, int(std::min(kWritePiece, amount - at)),
                                    offset + sqlite3_int64(at));
    return rc;
}

// The undo journal grew too long for memory: on to a temporary file of the system's.
int spill(GatheredFile &f)
{
    int rc = systemVfs->xOpen(systemVfs, nullptr, f.real, f.flags, nullptr);
    if (rc == SQLITE_OK && !f.real->pMethods) rc = SQLITE_CANTOPEN;
    if (rc == SQLITE_OK) rc = writeInPieces(f.real, f.content.data.get(), f.content.size, 0);
    if (rc != SQLITE_OK) {
        if (f.real->pMethods) f.real->pMethods->xClose(f.real);
        f.real->pMethods = nullptr;
        return rc;
    }
    f.inMemory = false;
    f.content = UndoBytes{};
    return SQLITE_OK;
}

int gatheredWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    GatheredFile &f = gathered(file);
    if (f.inMemory) {
        const std::size_t end = std::size_t(offset) + std::size_t(amount);
        if (end <= kUndoInMemory) {
            UndoBytes &u = f.content;
            if (end > u.room) {
                const std::size_t room = std::min(kUndoInMemory, std::max({end, 2 * u.room, std::size_t(256 * 1024)}));
                auto grown = std::make_unique_for_overwrite<char[]>(room);
                if (u.size > 0) std::memcpy(grown.get(), u.data.get(), u.size);
                u.data = std::move(grown);
                u.room = room;
            }
            // A write past the end leaves zeros between, as a file does.
            if (std::size_t(offset) > u.size) std::memset(u.data.get() + u.size, 0, std::size_t(offset) - u.size);
            std::memcpy(u.data.get() + offset, data, std::size_t(amount));
            u.size = std::max(u.size, end);
            return SQLITE_OK;
        }
        if (const int rc = spill(f); rc != SQLITE_OK) return rc;
    }
    if (!f.gathers) return writeInPieces(f.real, static_cast<const char *>(data), std::size_t(amount), offset);
    if (offset == 0) f.logEnd = 0;
    const bool appends = offset >= f.logEnd;
    if (!f.pending.empty() && (!appends || offset != f.start + sqlite3_int64(f.pending.size()))) {
        if (const int rc = writeGathered(f); rc != SQLITE_OK) return rc;
    }
    // Frames rewritten in place: written at once, with their result. Held back, the last
    // would only go out at the commit's publication, where a failure cannot fail the commit.
    if (!appends) return writeInPieces(f.real, static_cast<const char *>(data), std::size_t(amount), offset);
    f.logEnd = offset + amount;
    if (f.pending.empty()) f.start = offset;
    f.pending.append(static_cast<const char *>(data), std::size_t(amount));
    bool commitEnds = false;
    if (amount == kFrameHeader) {
        const auto *b = static_cast<const unsigned char *>(data);
        f.commitFrame = (b[4] | b[5] | b[6] | b[7]) != 0;
    } else {
        commitEnds = f.commitFrame;
        f.commitFrame = false;
    }
    if (commitEnds || f.pending.size() >= kGatherAtMost) return writeGathered(f);
    heldBack = &f;
    return SQLITE_OK;
}

// Every other call writes what is gathered, then goes to the system's layer.
template <auto Method, typename... Args>
int thenReal(sqlite3_file *file, Args... args)
{
    GatheredFile &f = gathered(file);
    if (const int rc = writeGathered(f); rc != SQLITE_OK) return rc;
    return (f.real->pMethods->*Method)(f.real, args...);
}

int gatheredClose(sqlite3_file *file)
{
    GatheredFile &f = gathered(file);
    const int written = writeGathered(f);
    const int rc = !f.inMemory && f.real->pMethods ? f.real->pMethods->xClose(f.real) : SQLITE_OK;
    if (f.inMemory) keepUndoRoom(std::move(f.content));
    f.~GatheredFile();
    file->pMethods = nullptr;
    return written != SQLITE_OK ? written : rc;
}

int gatheredRead(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset)
{
    GatheredFile &f = gathered(file);
    if (f.inMemory) {
        const std::size_t from = std::min(std::size_t(offset), f.content.size);
        const std::size_t got = std::min(std::size_t(amount), f.content.size - from);
        if (got > 0) std::memcpy(data, f.content.data.get() + from, got);
        if (got == std::size_t(amount)) return SQLITE_OK;
        // As the system's layer answers a read past the end.
        std::memset(static_cast<char *>(data) + got, 0, std::size_t(amount) - got);
        return SQLITE_IOERR_SHORT_READ;
    }
    return thenReal<&sqlite3_io_methods::xRead>(file, data, amount, offset);
}
int gatheredTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    GatheredFile &f = gathered(file);
    if (f.inMemory) {
        if (std::size_t(size) < f.content.size) f.content.size = std::size_t(size);
        return SQLITE_OK;
    }
    return thenReal<&sqlite3_io_methods::xTruncate>(file, size);
}
int gatheredSync(sqlite3_file *file, int flags)
{
    if (gathered(file).inMemory) return SQLITE_OK;
    return thenReal<&sqlite3_io_methods::xSync>(file, flags);
}
int gatheredFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    GatheredFile &f = gathered(file);
    if (f.inMemory) {
        *size = sqlite3_int64(f.content.size);
        return SQLITE_OK;
    }
    return thenReal<&sqlite3_io_methods::xFileSize>(file, size);
}
int gatheredLock(sqlite3_file *file, int level)
{
    if (gathered(file).inMemory) return SQLITE_OK;
    return thenReal<&sqlite3_io_methods::xLock>(file, level);
}
int gatheredUnlock(sqlite3_file *file, int level)
{
    if (gathered(file).inMemory) return SQLITE_OK;
    return thenReal<&sqlite3_io_methods::xUnlock>(file, level);
}
int gatheredCheckReserved(sqlite3_file *file, int *out)
{
    if (gathered(file).inMemory) {
        *out = 0;
        return SQLITE_OK;
    }
    return thenReal<&sqlite3_io_methods::xCheckReservedLock>(file, out);
}
int gatheredFileControl(sqlite3_file *file, int op, void *arg)
{
    if (gathered(file).inMemory) return SQLITE_NOTFOUND;
    return thenReal<&sqlite3_io_methods::xFileControl>(file, op, arg);
}
int gatheredSectorSize(sqlite3_file *file)
{
    GatheredFile &f = gathered(file);
    if (f.inMemory) return 4096;
    return f.real->pMethods->xSectorSize(f.real);
}
int gatheredCharacteristics(sqlite3_file *file)
{
    GatheredFile &f = gathered(file);
    if (f.inMemory) return 0;
    return f.real->pMethods->xDeviceCharacteristics(f.real);
}
int gatheredShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    return thenReal<&sqlite3_io_methods::xShmMap>(file, region, size, extend, out);
}
int gatheredShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return thenReal<&sqlite3_io_methods::xShmLock>(file, offset, n, flags);
}
void gatheredShmBarrier(sqlite3_file *file)
{
    if (heldBack) writeGathered(*heldBack);
    GatheredFile &f = gathered(file);
    f.real->pMethods->xShmBarrier(f.real);
}
int gatheredShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return thenReal<&sqlite3_io_methods::xShmUnmap>(file, deleteFlag);
}
int gatheredFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    if (gathered(file).inMemory) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return thenReal<&sqlite3_io_methods::xFetch>(file, offset, amount, out);
}
int gatheredUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    GatheredFile &f = gathered(file);
    if (f.inMemory) return SQLITE_OK;
    return f.real->pMethods->xUnfetch(f.real, offset, page);
}

const sqlite3_io_methods kGatheredMethods = {
    3,
    gatheredClose,
    gatheredRead,
    gatheredWrite,
    gatheredTruncate,
    gatheredSync,
    gatheredFileSize,
    gatheredLock,
    gatheredUnlock,
    gatheredCheckReserved,
    gatheredFileControl,
    gatheredSectorSize,
    gatheredCharacteristics,
    gatheredShmMap,
    gatheredShmLock,
    gatheredShmBarrier,
    gatheredShmUnmap,
    gatheredFetch,
    gatheredUnfetch,
};

int gatheredOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *f = new (file) GatheredFile{};
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->real->pMethods = nullptr;
    if ((flags & SQLITE_OPEN_SUBJOURNAL) && !name) {
        f->inMemory = true;
        f->content = takeUndoRoom();
        f->flags = flags;
        if (outFlags) *outFlags = flags;
        f->base.pMethods = &kGatheredMethods;
        return SQLITE_OK;
    }
    int rc = systemVfs->xOpen(systemVfs, name, f->real, flags, outFlags);
    // The methods this layer passes on must all be there (the system's layer has them all).
    if (rc == SQLITE_OK && f->real->pMethods && f->real->pMethods->iVersion < 3) {
        f->real->pMethods->xClose(f->real);
        rc = SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK || !f->real->pMethods) {
        if (rc != SQLITE_OK && f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~GatheredFile();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->gathers = (flags & SQLITE_OPEN_WAL) != 0;
    f->base.pMethods = &kGatheredMethods;
    return SQLITE_OK;
}

int gatheredDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return systemVfs->xDelete(systemVfs, name, syncDir);
}
int gatheredAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return systemVfs->xAccess(systemVfs, name, flags, out);
}
int gatheredFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return systemVfs->xFullPathname(systemVfs, name, size, out);
}
void *gatheredDlOpen(sqlite3_vfs *, const char *name)
{
    return systemVfs->xDlOpen(systemVfs, name);
}
void gatheredDlError(sqlite3_vfs *, int size, char *out)
{
    systemVfs->xDlError(systemVfs, size, out);
}
void (*gatheredDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return systemVfs->xDlSym(systemVfs, handle, symbol);
}
void gatheredDlClose(sqlite3_vfs *, void *handle)
{
    systemVfs->xDlClose(systemVfs, handle);
}
int gatheredRandomness(sqlite3_vfs *, int size, char *out)
{
    return systemVfs->xRandomness(systemVfs, size, out);
}
int gatheredSleep(sqlite3_vfs *, int micro)
{
    return systemVfs->xSleep(systemVfs, micro);
}
int gatheredCurrentTime(sqlite3_vfs *, double *out)
{
    return systemVfs->xCurrentTime(systemVfs, out);
}
int gatheredLastError(sqlite3_vfs *, int size, char *out)
{
    return systemVfs->xGetLastError(systemVfs, size, out);
}
int gatheredCurrentTime64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return systemVfs->xCurrentTimeInt64(systemVfs, out);
}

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

// Before SQLite's first use in the process (it refuses later; the default then stays).
void installPageCache()
{
    static const bool installed = [] {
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

// Registered once; none when the system's layer is not the one this layer was written for.
const char *logWritesVfs()
{
    static const char *name = []() -> const char * {
        installPageCache();
        static sqlite3_vfs vfs{};
        systemVfs = sqlite3_vfs_find(nullptr);
        if (!systemVfs || systemVfs->iVersion < 2) return nullptr;
        vfs.iVersion = 2;
        vfs.szOsFile = int(sizeof(GatheredFile)) + systemVfs->szOsFile;
        vfs.mxPathname = systemVfs->mxPathname;
        vfs.zName = kLogWritesVfs;
        vfs.xOpen = gatheredOpen;
        vfs.xDelete = gatheredDelete;
        vfs.xAccess = gatheredAccess;
        vfs.xFullPathname = gatheredFullPathname;
        vfs.xDlOpen = gatheredDlOpen;
        vfs.xDlError = gatheredDlError;
        vfs.xDlSym = gatheredDlSym;
        vfs.xDlClose = gatheredDlClose;
        vfs.xRandomness = gatheredRandomness;
        vfs.xSleep = gatheredSleep;
        vfs.xCurrentTime = gatheredCurrentTime;
        vfs.xGetLastError = gatheredLastError;
        vfs.xCurrentTimeInt64 = gatheredCurrentTime64;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kLogWritesVfs : nullptr;
    }();
    return name;
}
} // namespace

std::uint64_t pageCacheDropsSkipped()
{
    return dropsSkipped.load(std::memory_order_relaxed);
}

std::uint64_t TableVersions::of(std::string_view table)
{
    std::lock_guard lock(mutex_);
    auto it = tables_.find(std::string(table));
    // Both parts only grow, so the sum grows with either.
    return all_ + (it == tables_.end() ? 0 : it->second);
}

void TableVersions::changed(const std::vector<std::string> &tables)
{
    std::lock_guard lock(mutex_);
    for (const std::string &table : tables)
        ++tables_[table];
}

void TableVersions::changedAll()
{
    std::lock_guard lock(mutex_);
    ++all_;
}

Statement::Statement(sqlite3 *db, std::string_view sql, Connection *owner) : db_(db), owner_(owner)
{
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) fail(db_, "prepare");
}

Statement::Statement(sqlite3 *db, sqlite3_stmt *cached, bool *inUse, Connection *owner)
    : db_(db), stmt_(cached), inUse_(inUse), owner_(owner)
{
    *inUse_ = true;
}

Statement::~Statement()
{
    if (registry_) std::erase(*registry_, this);
    release();
}

void Statement::release()
{
    if (!stmt_) return;
    if (inUse_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        *inUse_ = false;
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
    inUse_ = nullptr;
}

void Statement::track(std::vector<Statement *> *registry)
{
    registry_ = registry;
    registry_->push_back(this);
}

Statement::Statement(Statement &&other) noexcept
    : db_(other.db_), stmt_(other.stmt_), inUse_(other.inUse_), owner_(other.owner_), registry_(other.registry_)
{
    other.stmt_ = nullptr;
    other.inUse_ = nullptr;
    other.registry_ = nullptr;
    if (registry_) std::replace(registry_->begin(), registry_->end(), &other, this);
}

Statement &Statement::bind(int index, std::string_view value)
{
    if (sqlite3_bind_text(stmt_, index, value.data(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement &Statement::bind(int index, Null)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

bool Statement::step()
{
    // Reset by its write group after the work it belonged to had ended.
    if (!stmt_) throw DbError("step: the statement's transaction has ended");
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (owner_) owner_->afterStatement();
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run()
{
    while (step()) {}
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}
std::string Statement::columnName(int column) const
{
    const char *name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}
int Statement::columnType(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

std::string Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return data ? std::string(data, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string_view Statement::textView(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return data ? std::string_view(data, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}
double Statement::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

Connection::Connection(const std::filesystem::path &file, bool mapped, const char *vfs) : mapped_(mapped)
{
    installPageCache();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, vfs) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    exec("PRAGMA foreign_keys = ON;");
    // Every commit synced to disk before it is answered, also in WAL mode (whose
    // default in some builds is NORMAL, which may lose the last commits on a power cut).
    exec("PRAGMA synchronous = FULL;");
    // Reads through a memory map of the file: lists read in an index's order (the newest
    // number first) touch the table's pages out of order, and a read call per page made
    // the 50,000 sales invoices take 1.6 s to read instead of 0.1 s. The pages are the
    // system's file cache, shared by all connections. But SQLite drops the whole map at
    // a connection's first read after another connection's commit, and unmapping a few
    // hundred MB stops every core of the process (TLB shootdown): writers and the small
    // reads of write requests go without.
    if (mapped) exec("PRAGMA mmap_size = 1073741824;");
}

Connection::~Connection()
{
    for (auto &[sql, cached] : cache_)
        sqlite3_finalize(cached->stmt);
    sqlite3_close_v2(db_);
}

Statement Connection::prepare(std::string_view sql)
{
    if (target_) {
        Statement stmt = target_->prepare(sql);
        stmt.track(&redirected_);
        return stmt;
    }
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end()) {
        if (it->second->inUse) return Statement(db_, sql, this);
        return Statement(db_, it->second->stmt, &it->second->inUse, this);
    }
    if (cache_.size() >= kCachedStatements) return Statement(db_, sql, this);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail(db_, "prepare");
    auto cached = std::make_unique<Cached>();
    cached->stmt = stmt;
    Cached &entry = *cached;
    cache_.emplace(std::string(sql), std::move(cached));
    return Statement(db_, entry.stmt, &entry.inUse, this);
}

void Connection::exec(const std::string &sql)
{
    if (target_) return target_->exec(sql);
    char *error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    afterStatement();
    if (rc != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("exec: " + message);
    }
}

void Connection::reportChangesTo(TableVersions *versions)
{
    versions_ = versions;
    touched_.clear();
    rowsSeen_ = 0;
    reportedTotal_ = sqlite3_total_changes64(db_);
    sqlite3_update_hook(db_, versions ? &Connection::rowChanged : nullptr, versions ? this : nullptr);
}

void Connection::rowChanged(void *connection, int, const char *, const char *table, long long)
{
    auto &c = *static_cast<Connection *>(connection);
    ++c.rowsSeen_;
    if (std::find(c.touched_.begin(), c.touched_.end(), table) == c.touched_.end()) c.touched_.emplace_back(table);
}

void Connection::afterStatement()
{
    if (!versions_ || sqlite3_get_autocommit(db_) == 0) return;
    const std::int64_t total = sqlite3_total_changes64(db_);
    if (total == reportedTotal_ && touched_.empty()) return;
    // Rows changed that the hook did not see (a table emptied whole skips it): any table
    // may have changed.
    if (total - reportedTotal_ > rowsSeen_)
        versions_->changedAll();
    else
        versions_->changed(touched_);
    touched_.clear();
    rowsSeen_ = 0;
    reportedTotal_ = total;
}

int Connection::changes() const
{
    return target_ ? target_->changes() : sqlite3_changes(db_);
}

bool Connection::inTransaction() const
{
    return target_ ? target_->inTransaction() : sqlite3_get_autocommit(db_) == 0;
}

void Connection::endRedirect()
{
    // A statement kept past the end of the work (read before the commit, destroyed after
    // it) must not touch the group's connection while the next writer uses it.
    for (Statement *stmt : redirected_) {
        stmt->release();
        stmt->registry_ = nullptr;
    }
    redirected_.clear();
    target_ = nullptr;
}

void WriteQueue::enter()
{
    awaitTurn(nullptr);
}

bool WriteQueue::enterOrLend(Lent &work)
{
    return awaitTurn(&work);
}

bool WriteQueue::awaitTurn(Lent *work)
{
    std::unique_lock lock(mutex_);
    // A second transaction of the thread that writes would wait for itself for ever.
    if (next_ != serving_ && writer_ == std::this_thread::get_id())
        throw DbError("a transaction inside a transaction of the same thread");
    const std::uint64_t ticket = next_++;
    if (work) {
        work->ticket = ticket;
        work->next = lent_;
        lent_ = work;
    }
    arrived_.notify_all();
    turn_[ticket % kSlots].wait(lock, [&] {
        if (work && work->done) return true;
        return serving_ == ticket && !(work && work->claimed);
    });
    if (work) {
        if (work->done) return false;
        for (Lent **at = &lent_; *at; at = &(*at)->next)
            if (*at == work) {
                *at = work->next;
                break;
            }
    }
    writer_ = std::this_thread::get_id();
    return true;
}

WriteQueue::Lent *WriteQueue::claimNext()
{
    std::lock_guard lock(mutex_);
    for (Lent **at = &lent_; *at; at = &(*at)->next)
        if ((*at)->ticket == serving_ + 1) {
            Lent *work = *at;
            *at = work->next;
            work->claimed = true;
            serving_ = work->ticket;
            return work;
        }
    return nullptr;
}

void WriteQueue::markDone(Lent &work)
{
    std::lock_guard lock(mutex_);
    work.done = true;
    // Its writer may return and free it as soon as the lock is let go.
    turn_[work.ticket % kSlots].notify_all();
}

bool WriteQueue::awaitArrival(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_until(lock, until, [&] { return next_ - serving_ > 1; });
}

void WriteQueue::leave()
{
    std::lock_guard lock(mutex_);
    writer_ = std::thread::id();
    ++serving_;
    turn_[serving_ % kSlots].notify_all();
}

std::size_t WriteQueue::waiting()
{
    std::lock_guard lock(mutex_);
    return next_ > serving_ ? std::size_t(next_ - serving_ - 1) : 0;
}

namespace {
// Through SQLite's own handle of the file: closing a second descriptor of ours would drop
// the process's POSIX locks on it, those of every connection.
void syncLogCopy(Connection &c)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
        && file->pMethods)
        file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}
} // namespace

WriteGroup::~WriteGroup()
{
    close();
}

void WriteGroup::openWriter()
{
    writer_ = std::make_unique<Connection>(file_, false, logWritesVfs());
    {
        auto mode = writer_->query("PRAGMA journal_mode;");
        syncAfterTurn_ = mode.step() && mode.text(0) == "wal";
    }
    // The COMMIT only writes the log, which a request's own sync makes durable after the
    // turn (`awaitDurable`). Checkpoints still sync the log before copying it.
    if (syncAfterTurn_) writer_->exec("PRAGMA synchronous = NORMAL;");
    // No other connection writes, so the writer's page cache stays valid from one batch to
    // the next: room for the pages saves keep coming back to.
    writer_->exec("PRAGMA cache_size = -65536;");
    // The log is copied into the file by the checkpointer thread, not inside a commit.
    writer_->exec("PRAGMA wal_autocheckpoint = 0;");
    sqlite3_wal_hook(writer_->handle(), &WriteGroup::logged, this);
    writer_->reportChangesTo(versions_);
    {
        std::lock_guard lock(logMutex_);
        stopping_ = false;
        // Known again from the first commit on.
        logPages_ = 0;
        triedAt_ = 0;
        syncedTo_ = 0;
        restRetryAt_ = 0;
        restReady_ = false;
    }
    if (!checkpointer_.joinable()) checkpointer_ = std::thread([this] { checkpointLoop(); });
}

int WriteGroup::logged(void *group, sqlite3 *, const char *, int pages)
{
    auto &g = *static_cast<WriteGroup *>(group);
    std::lock_guard lock(g.logMutex_);
    if (pages < g.logPages_) {
        // The commit wrote from the start of the log again.
        ++g.logRound_;
        ++g.stats_.restarts;
        g.triedAt_ = 0;
        g.syncedTo_ = 0;
        g.restRetryAt_ = 0;
        g.restReady_ = false;
    }
    g.logPages_ = pages;
    g.stats_.largest = std::max(g.stats_.largest, pages);
    if (g.backgroundDue()) g.logChanged_.notify_all();
    return SQLITE_OK;
}

bool WriteGroup::backgroundDue() const
{
    if (copying_) return false;
    if (logPages_ < logLimits_.restart) return logPages_ >= triedAt_ + logLimits_.checkpoint;
    // Catching up: copies one after the other until little is left for the writer's copy of
    // the rest, whose time every writer waits.
    return !restReady_ && logPages_ > triedAt_ && logPages_ < restDue();
}

int WriteGroup::restGap() const
{
    return std::max(1, logLimits_.checkpoint / 4);
}

int WriteGroup::restDue() const
{
    return logLimits_.restart + logLimits_.checkpoint;
}

void WriteGroup::checkpointLoop()
{
    std::unique_ptr<Connection> own;
    std::unique_lock lock(logMutex_);
    for (;;) {
        logChanged_.wait(lock, [this] { return stopping_ || backgroundDue(); });
        if (stopping_) break;
        copying_ = true;
        const std::uint64_t round = logRound_;
        const int seen = logPages_;
        const int synced = syncedTo_;
        lock.unlock();
        int copied = 0;
        try {
            if (!own) own = std::make_unique<Connection>(file_, false);
            int log = 0;
            // PASSIVE: copies what no reader still needs from the log, beside the commits
            // (the log's end moves on meanwhile); never waits for a lock.
            const int rc = sqlite3_wal_checkpoint_v2(own->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
            // A copy that ends before the log's end leaves the file unsynced (SQLite syncs it
            // only when everything was copied, before the log may start over): synced here,
            // so that the writer's copy of the rest has only its own pages left to sync.
            if (rc == SQLITE_OK && copied > synced) syncLogCopy(*own);
        } catch (const DbError &) {}
        lock.lock();
        copying_ = false;
        ++stats_.background;
        // Whatever came of it (readers may hold the pages back), the next copy waits for the
        // log to grow again; the writer still copies the rest at `restart` pages.
        if (round == logRound_) {
            triedAt_ = std::max(triedAt_, seen);
            syncedTo_ = std::max(syncedTo_, copied);
            if (logPages_ >= logLimits_.restart && logPages_ - syncedTo_ <= restGap()) restReady_ = true;
        }
    }
    lock.unlock();
    own.reset();
}

void WriteGroup::copyRest(bool &wakeSyncers) noexcept
{
    bool wait = false;
    {
        std::lock_guard lock(logMutex_);
        if (copying_ || logPages_ < logLimits_.restart || logPages_ < restRetryAt_) return;
        // Until the checkpointer has caught up, or could not.
        if (!restReady_ && logPages_ < restDue()) return;
        copying_ = true;
        wait = logPages_ >= logLimits_.hard;
    }
    // The last batch's requests sync it meanwhile.
    if (wakeSyncers) done_.notify_all();
    wakeSyncers = false;
    // RESTART copies what it can and starts the log over at once when no reader reads old
    // pages of it. Tried without SQLite's busy wait, which waits for one reader's lock and
    // can wait in vain for a reader that keeps beginning new transactions (every writer
    // waiting with it): readers that begin now read the latest pages and hold nothing back,
    // so tries a moment apart succeed once the older readers are done.
    sqlite3_busy_timeout(writer_->handle(), 0);
    const auto until = std::chrono::steady_clock::now() + logLimits_.readerWait;
    int rc = SQLITE_BUSY;
    int copied = 0;
    for (;;) {
        int log = 0;
        // After a long log, the file is cut back too (TRUNCATE); it keeps its size otherwise,
        // so that commits overwrite the log in place instead of growing the file.
        rc = sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr,
                                       wait ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_RESTART, &log, &copied);
        if (rc != SQLITE_BUSY || !wait || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sqlite3_busy_timeout(writer_->handle(), kBusyTimeoutMs);
    std::lock_guard lock(logMutex_);
    copying_ = false;
    restReady_ = false;
    ++stats_.byWriter;
    if (rc == SQLITE_OK) {
        // Started over: the next commit writes from the log's start.
        ++logRound_;
        ++stats_.restarts;
        logPages_ = 0;
        triedAt_ = 0;
        syncedTo_ = 0;
        restRetryAt_ = 0;
        restReady_ = false;
        return;
    }
    triedAt_ = std::max(triedAt_, logPages_);
    // A reader still reads old pages: the next try when the log has grown a little.
    restRetryAt_ = logPages_ + std::max(1, logLimits_.checkpoint / 4);
}

void WriteGroup::stopCheckpointer()
{
    {
        std::lock_guard lock(logMutex_);
        stopping_ = true;
    }
    logChanged_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

LogStats WriteGroup::logStats()
{
    std::lock_guard lock(logMutex_);
    return stats_;
}

void WriteGroup::join()
{
    if (!writer_) openWriter();
    if (!batch_) {
        // Prepared once and kept, as every statement of a save's turn.
        writer_->prepare("BEGIN IMMEDIATE").run();
        batch_ = std::make_shared<Batch>();
        batch_->started = std::chrono::steady_clock::now();
    }
    ++batch_->joined;
    writer_->prepare("SAVEPOINT job").run();
}

void WriteGroup::joinFor(Connection &requester)
{
    try {
        join();
    } catch (...) {
        endTurn();
        throw;
    }
    requester.redirectTo(writer_.get());
}

void WriteGroup::begin(Connection &requester)
{
    turns_.enter();
    joinFor(requester);
}

void WriteGroup::run(Connection &requester, const std::function<void()> &work)
{
    LentWork lent;
    lent.requester = &requester;
    lent.work = &work;
    if (turns_.enterOrLend(lent)) {
        joinFor(requester);
        try {
            work();
        } catch (...) {
            abandon(requester);
            throw;
        }
        commit(requester);
        return;
    }
    if (lent.error) std::rethrow_exception(lent.error);
    awaitDurable(lent.batch);
}

void WriteGroup::runLent(LentWork &lent) noexcept
{
    try {
        join();
    } catch (...) {
        lent.error = std::current_exception();
        return;
    }
    lent.batch = batch_;
    Connection &requester = *lent.requester;
    requester.redirectTo(writer_.get());
    try {
        (*lent.work)();
    } catch (...) {
        lent.error = std::current_exception();
        undo(requester);
        return;
    }
    try {
        keep(requester);
    } catch (...) {
        lent.error = std::current_exception();
    }
}

void WriteGroup::keep(Connection &requester)
{
    requester.endRedirect();
    try {
        writer_->prepare("RELEASE job").run();
    } catch (...) {
        undo(requester);
        throw;
    }
    ++batch_->kept;
}

void WriteGroup::undo(Connection &requester) noexcept
{
    requester.endRedirect();
    try {
        writer_->exec("ROLLBACK TO job; RELEASE job;");
    } catch (...) {
        // SQLite rolled the whole transaction back: endTurn fails the batch.
    }
}

void WriteGroup::commit(Connection &requester)
{
    try {
        keep(requester);
    } catch (...) {
        endTurn();
        throw;
    }
    awaitDurable(endTurn());
}

void WriteGroup::awaitDurable(const std::shared_ptr<Batch> &batch)
{
    std::unique_lock lock(mutex_);
    while (!batch->done) {
        if (unsynced_.empty() || syncing_ >= kSyncsAtOnce) {
            done_.wait(lock);
            continue;
        }
        // Every batch committed so far goes in this sync, whoever's they are.
        std::vector<std::shared_ptr<Batch>> synced;
        synced.swap(unsynced_);
        ++syncing_;
        lock.unlock();
        std::optional<std::string> failure = syncLog();
        lock.lock();
        --syncing_;
        for (const auto &b : synced) {
            b->done = true;
            b->failure = failure;
        }
        done_.notify_all();
    }
    if (batch->failure) throw DbError(*batch->failure);
}

std::optional<std::string> WriteGroup::syncLog() noexcept
{
    if (beforeSync_) beforeSync_();
    int fd = -1;
    {
        std::lock_guard lock(logFileMutex_);
        if (logFile_ < 0) {
            // SQLite holds no lock on the log file itself, so a descriptor of our own may be
            // closed again without dropping any of the process's locks.
            const std::string path = file_.string() + "-wal";
            const int log = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (log < 0) return "open " + path + ": " + std::strerror(errno);
            // A log just made must be found in the folder after a power cut too.
            const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
            const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ::fsync(dir) != 0) {
                const std::string message = "sync " + folder.string() + ": " + std::strerror(errno);
                if (dir >= 0) ::close(dir);
                ::close(log);
                return message;
            }
            ::close(dir);
            logFile_ = log;
        }
        fd = logFile_;
    }
    if (::fdatasync(fd) != 0) return std::string("sync the log: ") + std::strerror(errno);
    std::lock_guard lock(logMutex_);
    ++stats_.syncs;
    return std::nullopt;
}

void WriteGroup::abandon(Connection &requester) noexcept
{
    undo(requester);
    endTurn();
}

bool WriteGroup::moreToCome(const Batch &batch)
{
    const auto now = std::chrono::steady_clock::now();
    if (batch.joined >= limits_.jobs || now - batch.started >= limits_.time) return false;
    if (turns_.waiting() > 0) return true;
    // The last batch held several requests: their senders are most likely on their way back
    // with the next ones. A lone request waits a moment for them instead of paying a sync of
    // its own (and the next batch waiting for that sync). Not when the sync comes after the
    // turn: the COMMIT is cheap, and it joins the next sync.
    return !syncAfterTurn_ && lastBatchSize_ > 1 && turns_.awaitArrival(now + limits_.delay);
}

void WriteGroup::commitBatch(const std::shared_ptr<Batch> &batch, bool &wakeSyncers) noexcept
{
    std::optional<std::string> failure;
    const bool kept = batch->kept > 0;
    try {
        writer_->prepare(kept ? "COMMIT" : "ROLLBACK").run();
    } catch (const std::exception &error) {
        failure = error.what();
    }
    if (failure && writer_->inTransaction()) {
        try {
            writer_->exec("ROLLBACK;");
        } catch (...) {}
    }
    if (kept && !failure && syncAfterTurn_) {
        lastBatchSize_ = batch->joined;
        batch_.reset();
        {
            std::lock_guard lock(mutex_);
            unsynced_.push_back(batch);
        }
        // For a batch whose last request was undone: its other requests sync it (woken once
        // the turn is handed on).
        wakeSyncers = true;
    } else {
        finish(batch, std::move(failure));
    }
}

std::shared_ptr<WriteGroup::Batch> WriteGroup::endTurn() noexcept
{
    const std::shared_ptr<Batch> batch = batch_;
    bool wakeSyncers = false;
    // The writers whose work this turn ran wait for their batch as the others do.
    const auto tellLent = [this] {
        for (LentWork *lent : ran_)
            turns_.markDone(*lent);
        ran_.clear();
    };
    while (batch) {
        if (!writer_->inTransaction()) {
            // An error (disk full, I/O) made SQLite roll back the whole batch.
            finish(batch, "the batch was rolled back");
            break;
        }
        if (moreToCome(*batch)) {
            // The next writer's work joins the batch here when it was lent; otherwise the
            // turn is handed on.
            auto *next = static_cast<LentWork *>(turns_.claimNext());
            if (!next) break;
            runLent(*next);
            ran_.push_back(next);
            continue;
        }
        commitBatch(batch, wakeSyncers);
        tellLent();
        // The batch's requests are answered; the next batch waits for this copy.
        copyRest(wakeSyncers);
        break;
    }
    tellLent();
    turns_.leave();
    if (wakeSyncers) done_.notify_all();
    return batch;
}

void WriteGroup::finish(const std::shared_ptr<Batch> &batch, std::optional<std::string> failure) noexcept
{
    lastBatchSize_ = batch->joined;
    batch_.reset();
    {
        std::lock_guard lock(mutex_);
        batch->done = true;
        batch->failure = std::move(failure);
    }
    done_.notify_all();
}

void WriteGroup::close()
{
    stopCheckpointer();
    writer_.reset();
    std::lock_guard lock(logFileMutex_);
    if (logFile_ >= 0) ::close(logFile_);
    logFile_ = -1;
}

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    if (WriteGroup *group = connection_.writeGroup()) {
        group->begin(connection_);
        group_ = group;
    } else {
        connection_.exec("BEGIN IMMEDIATE;");
    }
}

void Transaction::run(Connection &connection, const std::function<void()> &work)
{
    if (WriteGroup *group = connection.writeGroup()) {
        group->run(connection, work);
        return;
    }
    Transaction tx(connection);
    work();
    tx.commit();
}

Transaction::~Transaction()
{
    if (done_) return;
    if (group_) {
        group_->abandon(connection_);
        return;
    }
    try {
        connection_.exec("ROLLBACK;");
    } catch (...) {}
}

void Transaction::commit()
{
    if (group_) {
        // The work ends here whether its batch is committed or not.
        done_ = true;
        group_->commit(connection_);
        return;
    }
    connection_.exec("COMMIT;");
    done_ = true;
}

Database::Database(std::filesystem::path file, LogLimits log) : file_(std::move(file)), writers_(file_, {}, log)
{
    writers_.reportChangesTo(&versions_);
}
Database::~Database() = default;

Database::Lease::Lease(Database &owner, std::unique_ptr<Connection> connection)
    : owner_(&owner), connection_(std::move(connection))
{}

Database::Lease::~Lease()
{
    if (connection_) owner_->release(std::move(connection_));
}

Database::Lease Database::acquire(Use use)
{
    const bool mapped = use == Use::Reading;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        ++leased_;
        auto &idle = mapped ? idle_ : idlePlain_;
        if (!idle.empty()) {
            auto connection = std::move(idle.back());
            idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    try {
        auto connection = std::make_unique<Connection>(file_, mapped);
        connection->setWriteGroup(&writers_);
        connection->reportChangesTo(&versions_);
        return Lease(*this, std::move(connection));
    } catch (...) {
        std::lock_guard lock(mutex_);
        --leased_;
        changed_.notify_all();
        throw;
    }
}

void Database::release(std::unique_ptr<Connection> connection)
{
    std::lock_guard lock(mutex_);
    (connection->mapped() ? idle_ : idlePlain_).push_back(std::move(connection));
    --leased_;
    changed_.notify_all();
}

void Database::exclusively(const std::function<void()> &work)
{
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !exclusive_; });
        exclusive_ = true; // from here no new lease is handed out
        changed_.wait(lock, [this] { return leased_ == 0; });
        closing.swap(idle_);
        for (auto &connection : idlePlain_)
            closing.push_back(std::move(connection));
        idlePlain_.clear();
    }
    struct Reopen
    {
        Database &db;
        ~Reopen()
        {
            // The work may have replaced the file.
            db.versions_.changedAll();
            std::lock_guard lock(db.mutex_);
            db.exclusive_ = false;
            db.changed_.notify_all();
        }
    } reopen{*this};
    writers_.close();
    closing.clear(); // the last connection to close checkpoints and removes the WAL
    work();
}

} // namespace pubserver
