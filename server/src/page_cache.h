#pragma once
// A layer over SQLite's default page cache that spares the writer a walk of its whole cache
// at the end of nearly every batch (see page_cache.cpp).
#include <cstdint>

namespace pubserver {

// Installs the layer, before SQLite's first use in the process (it refuses later; the
// default then stays). Idempotent.
void installPageCache();

// Times the page cache was asked to drop the pages past a file's end and knew that none lay
// there; for tests.
std::uint64_t pageCacheDropsSkipped();

} // namespace pubserver
