#pragma once
// SQLite's file layer for the group's writer connection: the log's writes of a commit go to
// the file in one call, a savepoint's undo journal stays in memory (see log_writes_vfs.cpp).

namespace pubserver {

// The layer's name for sqlite3_open_v2, registered once; none when the system's layer is
// not the one this layer was written for.
const char *logWritesVfs();

} // namespace pubserver
