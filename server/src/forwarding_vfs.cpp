/*
 * Fills in a VFS so that its calls on names, libraries, time and randomness are answered by
 * another VFS. Each forwarder finds that VFS in pAppData and passes it on in place of the wrapper,
 * so the system's functions get their own struct. The filling must come before SQLite uses the
 * wrapper.
 */
#include "forwarding_vfs.h"

namespace pubserver {

namespace {
// pAppData is taken by this pointer, so a wrapping layer must keep its own state elsewhere.
sqlite3_vfs *systemOf(sqlite3_vfs *vfs)
{
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

int forwardDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    return systemOf(vfs)->xDelete(systemOf(vfs), name, syncDir);
}
int forwardAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out)
{
    return systemOf(vfs)->xAccess(systemOf(vfs), name, flags, out);
}
int forwardFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    return systemOf(vfs)->xFullPathname(systemOf(vfs), name, size, out);
}
void *forwardDlOpen(sqlite3_vfs *vfs, const char *name)
{
    return systemOf(vfs)->xDlOpen(systemOf(vfs), name);
}
void forwardDlError(sqlite3_vfs *vfs, int size, char *out)
{
    systemOf(vfs)->xDlError(systemOf(vfs), size, out);
}
// A function that returns a function pointer, the shape SQLite declares for xDlSym.
void (*forwardDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
{
    return systemOf(vfs)->xDlSym(systemOf(vfs), handle, symbol);
}
void forwardDlClose(sqlite3_vfs *vfs, void *handle)
{
    systemOf(vfs)->xDlClose(systemOf(vfs), handle);
}
int forwardRandomness(sqlite3_vfs *vfs, int size, char *out)
{
    return systemOf(vfs)->xRandomness(systemOf(vfs), size, out);
}
int forwardSleep(sqlite3_vfs *vfs, int micro)
{
    return systemOf(vfs)->xSleep(systemOf(vfs), micro);
}
int forwardCurrentTime(sqlite3_vfs *vfs, double *out)
{
    return systemOf(vfs)->xCurrentTime(systemOf(vfs), out);
}
int forwardLastError(sqlite3_vfs *vfs, int size, char *out)
{
    return systemOf(vfs)->xGetLastError(systemOf(vfs), size, out);
}
int forwardCurrentTime64(sqlite3_vfs *vfs, sqlite3_int64 *out)
{
    return systemOf(vfs)->xCurrentTimeInt64(systemOf(vfs), out);
}
} // namespace

void forwardToSystemVfs(sqlite3_vfs &vfs, sqlite3_vfs *system)
{
    // Version 2 adds xCurrentTimeInt64, set below; version 3 would promise the system-call
    // methods, which are not set here.
    vfs.iVersion = 2;
    // SQLite sizes its path buffers by this, and the system's xFullPathname writes into them.
    vfs.mxPathname = system->mxPathname;
    // Borrowed, not copied: `system` must outlive `vfs`.
    vfs.pAppData = system;
    vfs.xDelete = forwardDelete;
    vfs.xAccess = forwardAccess;
    vfs.xFullPathname = forwardFullPathname;
    vfs.xDlOpen = forwardDlOpen;
    vfs.xDlError = forwardDlError;
    vfs.xDlSym = forwardDlSym;
    vfs.xDlClose = forwardDlClose;
    vfs.xRandomness = forwardRandomness;
    vfs.xSleep = forwardSleep;
    vfs.xCurrentTime = forwardCurrentTime;
    vfs.xGetLastError = forwardLastError;
    vfs.xCurrentTimeInt64 = forwardCurrentTime64;
}

} // namespace pubserver
