#include "utils/large_blocks.h"

#include <cstdint>
#include <cstring>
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
#endif
}

void adviseHugePagesOfBlock(const void *start)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    // glibc starts a block it mapped on its own at the mapping's first byte: a word of offset,
    // then the size of the mapping with its "mapped" bit (2).
    if (!start) return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    char *const mapping = reinterpret_cast<char *>(reinterpret_cast<std::uintptr_t>(start) & ~(page - 1));
    std::size_t offset = 0;
    std::size_t size = 0;
    std::memcpy(&offset, mapping, sizeof offset);
    std::memcpy(&size, mapping + sizeof offset, sizeof size);
    constexpr std::size_t kMapped = 2;
    const std::size_t length = size & ~std::size_t(7);
    // Blocks under the threshold come from the heap (mapSeparately); a heap block's bytes
    // that merely look so get advice, which is all it is, never a change of their contents.
    if (offset != 0 || (size & kMapped) == 0 || length < kSeparateFrom || length % page != 0) return;
    madvise(mapping, length, MADV_HUGEPAGE);
#else
    (void)start;
#endif
}

} // namespace LargeBlocks
