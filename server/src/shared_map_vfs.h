#pragma once
// SQLite's file layer for the reading connections: one memory map of a database file shared
// by all of them, kept while any of them has the file open (see shared_map_vfs.cpp).
#include <cstddef>

struct sqlite3;

namespace pubserver {

// The most of a file the map covers (SQLite's mmap_size for the reading connections).
inline constexpr std::size_t kSharedMapBytes = 1024 * 1024 * 1024;

// The layer's name for sqlite3_open_v2, registered once; none when the system's layer is
// not the one this layer was written for.
const char *sharedMapVfs();

// Reads a byte of every page of the map of `db`'s main file from `from` up to `to` (less
// what lies past the map or past the file's size when last seen), so that reads through the
// map later find them in place; answers where it stopped (`from` when the file is not mapped
// by this layer). Called inside a read transaction of `db`, with `to` at most the size of the
// database that transaction reads: the file is never cut below that while it lasts.
std::size_t touchSharedMap(sqlite3 *db, std::size_t from, std::size_t to);

// Maps of files open through the layer now; for tests.
std::size_t sharedMapsOpen();

} // namespace pubserver
