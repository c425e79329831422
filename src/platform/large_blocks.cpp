#include "platform/large_blocks.h"

#include "platform/switches.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace LargeBlocks {

bool enabled(Piece piece)
{
    // Read once: a piece must not change its mind between a block's making and its freeing.
    static const bool map = Switches::on(Switches::kMapLargeBlocks);
    static const bool room = Switches::on(Switches::kHeapRoom);
    static const bool huge = Switches::on(Switches::kHugePages);
    switch (piece) {
    case Piece::MapSeparately: return map;
    case Piece::HeapRoom: return room && map;
    case Piece::HugePages: return huge;
    }
    return false;
}

namespace {
constexpr std::size_t kSeparateFrom = 1024 * 1024;
constexpr std::size_t kTopPad = 1024 * 1024;
// Set once mapSeparately has run: before it, a large block may lie in the heap among others.
std::atomic<bool> mappedSeparately{false};
}

void mapSeparately()
{
#if defined(__GLIBC__)
    if (!enabled(Piece::MapSeparately)) return;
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
    if (!start || bytes < kSeparateFrom || !mappedSeparately || !enabled(Piece::HugePages)) return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

void releaseUnused(const void *start, std::size_t bytes)
{
#if defined(__linux__)
    if (!start || bytes == 0) return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Whole pages only: the ones at either end hold the block's contents or the next block's
    // header.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
#else
    (void)start;
    (void)bytes;
#endif
}

#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {
// The prepared heaps' room advised for huge pages, and who holds the advice.
struct HeapAdvice
{
    // In place: a block taken from the heap while the preparation's blocks are held would
    // keep them from going back to its top, and the next large blocks would come from them.
    // Two per reading thread.
    static constexpr std::size_t kRangesAtMost = 128;
    std::mutex mutex;
    std::array<std::pair<std::uintptr_t, std::uintptr_t>, kRangesAtMost> ranges{};
    std::size_t count = 0;
    int holders = 0;
    unsigned generation = 0; // counted as holding begins
    // A large block from each touched room's heap, freed once a holding begun after the
    // room was made is over: glibc gives a heap's top back only as a large block of that heap
    // is freed, and a reading thread that then read nothing kept all of its room.
    struct Handle
    {
        void *block;
        unsigned generation;
    };
    std::array<Handle, kRangesAtMost> handles{};
    std::size_t handleCount = 0;

    void advise(std::uintptr_t first, std::uintptr_t end, bool on) const
    {
        if (!enabled(Piece::HugePages)) return;
        madvise(reinterpret_cast<void *>(first), end - first, on ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
    void adviseAll(bool on) const
    {
        for (std::size_t i = 0; i < count; ++i)
            advise(ranges[i].first, ranges[i].second, on);
        // glibc's own threshold, which mapSeparately leaves as it was. Any threshold set also
        // stops glibc from moving its mapping threshold: not with the large blocks' switch off
        // (which turns the room's off too).
        if (!enabled(Piece::HeapRoom)) return;
        constexpr int kTrimThreshold = 128 * 1024;
        mallopt(M_TRIM_THRESHOLD, on ? INT_MAX : kTrimThreshold);
    }
    void freeHandlesBefore(unsigned current)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < handleCount; ++i) {
            if (handles[i].generation == current)
                handles[kept++] = handles[i];
            else
                std::free(handles[i].block);
        }
        handleCount = kept;
    }
};

HeapAdvice &heapAdvice()
{
    static HeapAdvice advice;
    return advice;
}
} // namespace
#endif

bool prepareThreadHeap(std::size_t bytes, Room room)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    thread_local bool prepared = false;
    if (prepared || !mappedSeparately || !enabled(Piece::HeapRoom)) return false;
    prepared = true;
    // The largest block glibc lets come from a heap (it takes no threshold above half of a
    // thread's 64 MB heap).
    constexpr std::size_t kLargestBlock = 30 * 1024 * 1024;
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    // Two at most fit in a heap. Held in place: a block of the heap's between them would keep
    // them apart once freed. Each of half the room, whole megabytes.
    std::array<void *, 2> blocks{};
    const std::size_t block = std::min(kLargestBlock, ((bytes + 1) / 2 + kSeparateFrom - 1) & ~(kSeparateFrom - 1));
    std::size_t taken = 0;
    HeapAdvice &advice = heapAdvice();
    {
        // The threshold is the whole process's: raised only for these blocks, one thread at a
        // time. Another thread's block of 1 to 31 MB meanwhile comes from its heap, as it did
        // before mapSeparately.
        const std::lock_guard lock(advice.mutex);
        mallopt(M_MMAP_THRESHOLD, int(kLargestBlock + kSeparateFrom));
        for (; taken < blocks.size() && taken * block < bytes; ++taken) {
            blocks[taken] = std::malloc(block);
            if (!blocks[taken]) break;
        }
        mallopt(M_MMAP_THRESHOLD, int(kSeparateFrom));
        // Only the blocks' inner huge pages, which nothing has touched (a huge page's range
        // with a page in use is left to small pages); advised at once while the blocks are
        // this thread's, when the advice is held.
        for (std::size_t i = 0; i < taken; ++i) {
            const auto start = reinterpret_cast<std::uintptr_t>(blocks[i]);
            const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
            const std::uintptr_t end = (start + block) & ~(kHugePage - 1);
            if (end <= first || advice.count == advice.ranges.size()) continue;
            advice.ranges[advice.count++] = {first, end};
            if (advice.holders > 0) advice.advise(first, end, true);
        }
    }
    if (taken == 0) return false;
    if (room == Room::Touched) {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        for (std::size_t i = 0; i < taken; ++i) {
            volatile char *touched = static_cast<char *>(blocks[i]);
            for (std::size_t at = 0; at < block; at += page)
                touched[at] = 0;
        }
    }
    const auto low = reinterpret_cast<std::uintptr_t>(blocks[0]);
    for (std::size_t i = 0; i < taken; ++i)
        std::free(blocks[i]);
    // Made when the next block the heap gives is where the first one was (not in a heap made
    // for the blocks alone, which went with them). A size no thread keeps freed blocks of.
    void *probe = std::malloc(kSeparateFrom / 4);
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    if (room == Room::Touched) {
        // glibc trims a heap's top only when a block of 64 KB or more (with its free
        // neighbours) is freed in it.
        constexpr std::size_t kHandle = 64 * 1024;
        if (void *handle = std::malloc(kHandle)) {
            const std::lock_guard lock(advice.mutex);
            if (advice.handleCount < advice.handles.size())
                advice.handles[advice.handleCount++] = {handle, advice.generation};
            else
                std::free(handle);
        }
    }
    return at >= low && at < low + block;
#else
    (void)bytes;
    (void)room;
    return false;
#endif
}

HugeHeaps::HugeHeaps()
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    HeapAdvice &advice = heapAdvice();
    const std::lock_guard lock(advice.mutex);
    if (advice.holders++ == 0) {
        ++advice.generation;
        advice.adviseAll(true);
    }
#endif
}

HugeHeaps::~HugeHeaps()
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    HeapAdvice &advice = heapAdvice();
    const std::lock_guard lock(advice.mutex);
    if (--advice.holders == 0) {
        advice.adviseAll(false);
        advice.freeHandlesBefore(advice.generation);
    }
#endif
}

} // namespace LargeBlocks
