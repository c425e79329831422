#pragma once
// What the VFS layers that only wrap the system VFS's files share: every call that touches
// no open file goes straight to the system VFS.
#include <sqlite3.h>

namespace pubserver {

// Makes `vfs` a version-2 VFS whose calls other than xOpen (and whose path length) are
// `system`'s own; the caller sets its name, its file size and xOpen.
void forwardToSystemVfs(sqlite3_vfs &vfs, sqlite3_vfs *system);

} // namespace pubserver
