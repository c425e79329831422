#include "utils/large_blocks.h"

#include <atomic>
#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace LargeBlocks {
namespace {
constexpr std::size_t kSeparateFrom = 1024 * 1024;
constexpr std::size_t kTopPad = 1024 * 1024;
// Set once mapSeparately has run: before it, a large block may lie in the heap among others.
std::atomic<bool> mappedSeparately{false};
}

void mapSeparately()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, int(kSeparateFrom));
    // A heap is cut back only to a megabyte above its top: with glibc's 128 KB, a list's read
    // gave its heap's top pages back whenever the top was freed and took them again moments
    // later, each first touch a fault. A full load at scale 1 is some 10% faster; the trim
    // after it still hands back every free page below each top.
    mallopt(M_TOP_PAD, int(kTopPad));
    mappedSeparately = true;
#endif
}

void adviseHugePagesOfBlock(const void *start, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A block of the threshold or more is mapped on its own, its data a few bytes past the
    // mapping's first byte and its capacity running to the mapping's last page. (Under
    // another allocator the pages may be shared with other blocks: advice is all it is, never
    // a change of their contents.)
    if (!start || bytes < kSeparateFrom || !mappedSeparately) return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace LargeBlocks
