#include "utils/large_blocks.h"

#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace LargeBlocks {

void mapSeparately()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void adviseHugePages(void *data, long long size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (from + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (from + std::uintptr_t(size)) & ~(kHugePage - 1);
    // Only advice: where the system has no huge pages to give, the block stays as it is.
    if (size > 0 && end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void adviseHugePagesOfBlock(void *block)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    // A block mapped on its own starts its mapping 16 bytes before the pointer malloc() gave,
    // and its usable size runs to the mapping's end; a block from the heap has no such start.
    constexpr std::uintptr_t kHeader = 16;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) - kHeader;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    if (!block || start % page != 0) return;
    madvise(reinterpret_cast<void *>(start), malloc_usable_size(block) + kHeader, MADV_HUGEPAGE);
#else
    (void)block;
#endif
}

} // namespace LargeBlocks
