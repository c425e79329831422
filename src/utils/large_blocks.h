#pragma once
// Large blocks (list answers and what they are parsed into, many megabytes each) are mapped
// on their own: freed, they go back to the system at once, and growing one is a remap, not
// a copy. glibc otherwise raises its threshold to the largest block freed, after which such
// blocks come from the heap: each growing answer was copied at every step, and the process
// kept the height of its largest reload.
#include <cstddef>

namespace LargeBlocks {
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
}
