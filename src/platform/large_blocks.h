#pragma once
// Large blocks (list answers and what they are parsed into, many megabytes each) are mapped
// on their own: freed, they go back to the system at once, and growing one is a remap, not
// a copy. glibc otherwise raises its threshold to the largest block freed, after which such
// blocks come from the heap: each growing answer was copied at every step, and the process
// kept the height of its largest reload.
#include <cstddef>

namespace LargeBlocks {
// Each piece leans on another program's internals (glibc's allocator, the kernel's huge
// pages) and can be turned off by an environment variable read once at start, "0" for off:
//   MapSeparately  PUBLISHING_MAP_LARGE_BLOCKS  mapSeparately (HeapRoom needs it)
//   HeapRoom       PUBLISHING_HEAP_ROOM         prepareThreadHeap, the heaps' tops kept by HugeHeaps
//   HugePages      PUBLISHING_HUGE_PAGES        adviseHugePagesOfBlock, HugeHeaps' advice
enum class Piece { MapSeparately, HeapRoom, HugePages };
bool enabled(Piece piece);
// Once at start, before the first list is loaded.
void mapSeparately();
// Asks for a block of `bytes` from `start` (within the block's first 4 KB, as the data of a
// QByteArray or QList is; `bytes` its capacity) to be backed by huge pages where the system
// has them, when it is large enough to be mapped on its own once mapSeparately has run;
// other blocks are left as they are. Each first touch of a fresh page is a fault, and on some machines a
// slow one: a list answer of 63 MB took some 16,000 of them, one per 4 KB, several hundred
// ms. The advice covers the block's whole mapping, from the page holding `start` to the page
// holding its last byte: on a part it would cut the mapping in two, and a block so cut grows
// by a copy instead of a remap. Nothing of the block, or around it, is read.
void adviseHugePagesOfBlock(const void *start, std::size_t bytes);
// Hands back the pages wholly inside [start, start + bytes): the unused end of a block, whose
// contents there are never read (they read as zeros after). A block that grew within a heap
// whose room was touched ahead (prepareThreadHeap) otherwise kept its spare capacity in memory.
void releaseUnused(const void *start, std::size_t bytes);
// Gives the calling thread's heap room for about `bytes` (whole megabytes, 60 MB at most) at once, backed by
// huge pages while a HugeHeaps is held; once per thread, after mapSeparately, else nothing.
// True when that room was made. glibc grows a thread's heap a page at a time, each page a
// call to widen its writable part (which holds up every other thread's page faults
// meanwhile) and a fault of its own: the list readers' records and texts came to some
// 12,000 of each in a full load. A large block taken from the heap widens it at once and,
// freed, leaves it writable; with its inner huge pages advised, the thread's next 2 MB then
// cost one fault.
// Touched: every page of the room is also written now, with a HugeHeaps held (else the room
// goes back as its blocks are freed). Threads so prepared ahead of a load fault their pages
// while the process has nothing else to do; what the load leaves of the room goes back once
// the next holding of HugeHeaps (begun after the preparation's own, by the load's reads) is
// over, whichever threads the load read on.
enum class Room { Untouched, Touched };
bool prepareThreadHeap(std::size_t bytes, Room room = Room::Untouched);
// While one is held (by anyone), the room made by prepareThreadHeap is advised for huge pages,
// and no heap's top is handed back as blocks are freed: a list's pieces, freed as they are
// read, gave back pages that the next piece took again, each a fault. Once none is held, the
// advice goes (left on, the kernel's collector, khugepaged, later turned a heap's scattered
// pages into whole huge pages once its lists were gone, 2 MB for one page in use: the process
// grew by megabytes a minute), and a heap's top goes back as before, when a large block of it
// is next freed.
class HugeHeaps
{
public:
    HugeHeaps();
    ~HugeHeaps();
    HugeHeaps(const HugeHeaps &) = delete;
    HugeHeaps &operator=(const HugeHeaps &) = delete;
};
}
