#pragma once
// Large blocks (list answers and what they are parsed into, many megabytes each) are mapped
// on their own: freed, they go back to the system at once, and growing one is a remap, not
// a copy. glibc otherwise raises its threshold to the largest block freed, after which such
// blocks come from the heap: each growing answer was copied at every step, and the process
// kept the height of its largest reload.
namespace LargeBlocks {
// Once at start, before the first list is loaded.
void mapSeparately();
// Asks for the block to be backed by huge pages where it can be (the 2 MB stretches wholly
// inside it). Each first touch of a fresh page is a fault, and on some machines a slow one:
// a list answer of 63 MB took some 16,000 of them, one per 4 KB, several hundred ms.
void adviseHugePages(void *data, long long size);
}
