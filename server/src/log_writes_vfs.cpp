#include "log_writes_vfs.h"

#include "forwarding_vfs.h"
#include "page_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace pubserver {

namespace {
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

} // namespace

const char *logWritesVfs()
{
    static const char *name = []() -> const char * {
        installPageCache();
        static sqlite3_vfs vfs{};
        systemVfs = sqlite3_vfs_find(nullptr);
        if (!systemVfs || systemVfs->iVersion < 2) return nullptr;
        forwardToSystemVfs(vfs, systemVfs);
        vfs.szOsFile = int(sizeof(GatheredFile)) + systemVfs->szOsFile;
        vfs.zName = kLogWritesVfs;
        vfs.xOpen = gatheredOpen;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kLogWritesVfs : nullptr;
    }();
    return name;
}

} // namespace pubserver
