#include "shared_map_vfs.h"

#include "forwarding_vfs.h"
#include "page_cache.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace pubserver {

namespace {
// SQLite maps the file once per connection, and drops that map whole at a connection's
// first read after any other connection's commit. A page read through a fresh map is a page
// fault even when the file is in the system's cache, and on a virtual machine each costs
// several microseconds: a list of the whole journal, read through a new map (the first read
// after a start, and again after every write anywhere), took 1.7 s instead of 0.6 s.
// Here every reading connection of the process reads through one map of the file, made when
// the first of them opens it, kept (with its pages in place) until the last closes it.
// The map covers kSharedMapBytes of the file whatever its length: a page is handed out only
// below the file's length as last seen (at the open, and at every read that SQLite begins
// after another connection's commit, where its own layer would map the file anew), and
// SQLite reads no page of its database past the file's end (a checkpoint cuts the file
// only below every reader's view of it).
constexpr const char *kSharedMapVfs = "pubserver-shared-map";

struct SharedMap
{
    const char *base = nullptr;
    int opens = 0; // under registryMutex
    std::mutex sizing;
    std::atomic<std::size_t> valid{0}; // bytes of the file pages are handed out from
};

// By the file itself, not its name: a restore moves another file into the name, and a
// connection opened after reads that one.
std::mutex registryMutex;
std::map<std::pair<dev_t, ino_t>, std::unique_ptr<SharedMap>> registry;

// The file's map, made for its first open: none when it cannot be mapped (SQLite then maps
// the file for the connection as it does without this layer).
SharedMap *attach(const char *name)
{
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::lock_guard lock(registryMutex);
    auto &slot = registry[{status.st_dev, status.st_ino}];
    if (!slot) {
        void *base = ::mmap(nullptr, kSharedMapBytes, PROT_READ, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED) {
            ::close(fd);
            registry.erase({status.st_dev, status.st_ino});
            return nullptr;
        }
        slot = std::make_unique<SharedMap>();
        slot->base = static_cast<const char *>(base);
        slot->valid = std::min<std::size_t>(std::size_t(status.st_size), kSharedMapBytes);
    }
    ::close(fd);
    ++slot->opens;
    return slot.get();
}

void detach(SharedMap *map)
{
    std::lock_guard lock(registryMutex);
    if (--map->opens > 0) return;
    ::munmap(const_cast<char *>(map->base), kSharedMapBytes);
    std::erase_if(registry, [map](const auto &entry) { return entry.second.get() == map; });
}

struct MappedFile
{
    sqlite3_file base;
    sqlite3_file *real = nullptr; // the system's file, right behind this one
    SharedMap *map = nullptr; // a main database file's
    sqlite3_int64 limit = 0; // SQLite's mmap_size for the file
};

sqlite3_vfs *systemVfs = nullptr;

MappedFile &mapped(sqlite3_file *file)
{
    return *reinterpret_cast<MappedFile *>(file);
}

// The file's length as it is now: a commit of another connection may have grown (or a
// checkpoint cut) it.
int lookAgain(MappedFile &f)
{
    std::lock_guard lock(f.map->sizing);
    sqlite3_int64 size = 0;
    const int rc = f.real->pMethods->xFileSize(f.real, &size);
    f.map->valid = rc == SQLITE_OK ? std::min<std::size_t>(std::size_t(size), kSharedMapBytes) : 0;
    return rc;
}

template <auto Method, typename... Args>
auto passOn(sqlite3_file *file, Args... args)
{
    MappedFile &f = mapped(file);
    return (f.real->pMethods->*Method)(f.real, args...);
}

int mappedClose(sqlite3_file *file)
{
    MappedFile &f = mapped(file);
    const int rc = f.real->pMethods ? f.real->pMethods->xClose(f.real) : SQLITE_OK;
    if (f.map) detach(f.map);
    f.~MappedFile();
    file->pMethods = nullptr;
    return rc;
}

int mappedTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    MappedFile &f = mapped(file);
    if (f.map) {
        std::lock_guard lock(f.map->sizing);
        f.map->valid = std::min(f.map->valid.load(), std::size_t(size));
    }
    return f.real->pMethods->xTruncate(f.real, size);
}

int mappedFileControl(sqlite3_file *file, int op, void *arg)
{
    MappedFile &f = mapped(file);
    // The file's own layer is not asked for a map while the shared one is there: it would make
    // one of its own.
    if (op == SQLITE_FCNTL_MMAP_SIZE && f.map) {
        auto *value = static_cast<sqlite3_int64 *>(arg);
        const sqlite3_int64 asked = *value;
        *value = f.limit;
        if (asked >= 0) f.limit = std::min(asked, sqlite3_int64(kSharedMapBytes));
        return SQLITE_OK;
    }
    return f.real->pMethods->xFileControl(f.real, op, arg);
}

int mappedFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    MappedFile &f = mapped(file);
    // Without a shared map (it could not be made), SQLite's own.
    if (!f.map) return f.real->pMethods->xFetch(f.real, offset, amount, out);
    *out = nullptr;
    if (offset < 0) return SQLITE_OK;
    const std::size_t end = std::size_t(offset) + std::size_t(amount);
    if (end <= std::size_t(f.limit) && end <= f.map->valid.load(std::memory_order_acquire))
        *out = const_cast<char *>(f.map->base + offset);
    return SQLITE_OK;
}

// A page handed out needs no giving back; "all of them" (no page) is where SQLite would drop
// its map because another connection committed: the map stays, the file's length is read anew.
int mappedUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    MappedFile &f = mapped(file);
    if (!f.map) return f.real->pMethods->xUnfetch(f.real, offset, page);
    return page ? SQLITE_OK : lookAgain(f);
}

const sqlite3_io_methods kMappedMethods = {
    3,
    mappedClose,
    passOn<&sqlite3_io_methods::xRead, void *, int, sqlite3_int64>,
    passOn<&sqlite3_io_methods::xWrite, const void *, int, sqlite3_int64>,
    mappedTruncate,
    passOn<&sqlite3_io_methods::xSync, int>,
    passOn<&sqlite3_io_methods::xFileSize, sqlite3_int64 *>,
    passOn<&sqlite3_io_methods::xLock, int>,
    passOn<&sqlite3_io_methods::xUnlock, int>,
    passOn<&sqlite3_io_methods::xCheckReservedLock, int *>,
    mappedFileControl,
    passOn<&sqlite3_io_methods::xSectorSize>,
    passOn<&sqlite3_io_methods::xDeviceCharacteristics>,
    passOn<&sqlite3_io_methods::xShmMap, int, int, int, void volatile **>,
    passOn<&sqlite3_io_methods::xShmLock, int, int, int>,
    passOn<&sqlite3_io_methods::xShmBarrier>,
    passOn<&sqlite3_io_methods::xShmUnmap, int>,
    mappedFetch,
    mappedUnfetch,
};

int mappedOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *f = new (file) MappedFile{};
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->real->pMethods = nullptr;
    int rc = systemVfs->xOpen(systemVfs, name, f->real, flags, outFlags);
    // The methods this layer passes on must all be there (the system's layer has them all).
    if (rc == SQLITE_OK && f->real->pMethods && f->real->pMethods->iVersion < 3) {
        f->real->pMethods->xClose(f->real);
        rc = SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK || !f->real->pMethods) {
        if (rc != SQLITE_OK && f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~MappedFile();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    if ((flags & SQLITE_OPEN_MAIN_DB) && name) f->map = attach(name);
    f->base.pMethods = &kMappedMethods;
    return SQLITE_OK;
}

} // namespace

const char *sharedMapVfs()
{
    static const char *name = []() -> const char * {
        installPageCache();
        static sqlite3_vfs vfs{};
        systemVfs = sqlite3_vfs_find(nullptr);
        if (!systemVfs || systemVfs->iVersion < 2) return nullptr;
        forwardToSystemVfs(vfs, systemVfs);
        vfs.szOsFile = int(sizeof(MappedFile)) + systemVfs->szOsFile;
        vfs.zName = kSharedMapVfs;
        vfs.xOpen = mappedOpen;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kSharedMapVfs : nullptr;
    }();
    return name;
}

std::size_t touchSharedMap(sqlite3 *db, std::size_t from, std::size_t to)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods != &kMappedMethods || !mapped(file).map)
        return from;
    const SharedMap &map = *mapped(file).map;
    const std::size_t end = std::min(to, map.valid.load(std::memory_order_acquire));
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const volatile char *bytes = map.base;
    for (std::size_t at = from; at < end; at += page)
        (void)bytes[at];
    return std::max(from, end);
}

std::size_t sharedMapsOpen()
{
    std::lock_guard lock(registryMutex);
    return registry.size();
}

} // namespace pubserver
