#pragma once
// Large blocks (list answers and what they are parsed into, many megabytes each) are mapped
// on their own: freed, they go back to the system at once, and growing one is a remap, not
// a copy. glibc otherwise raises its threshold to the largest block freed, after which such
// blocks come from the heap: each growing answer was copied at every step, and the process
// kept the height of its largest reload.
namespace LargeBlocks {
// Once at start, before the first list is loaded.
void mapSeparately();
// Asks for a block that malloc() mapped on its own (`start` within its first 4 KB, as the data
// of a QByteArray or QList is) to be backed by huge pages where the system has them; other
// blocks are left as they are. Each
// first touch of a fresh page is a fault, and on some machines a slow one: a list answer of
// 63 MB took some 16,000 of them, one per 4 KB, several hundred ms. The advice covers the
// whole block: on a part it would cut the block's mapping in two, and a block so cut grows
// by a copy instead of a remap.
void adviseHugePagesOfBlock(const void *start);
}
