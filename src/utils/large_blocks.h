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
// For a block that is never resized.
void adviseHugePages(void *data, long long size);
// The same for the whole of a block that malloc() gave (`block` the pointer it returned) and
// that grows by realloc(): advice on a part of it would cut its mapping in two, and a block
// so cut is then grown by a copy instead of a remap.
void adviseHugePagesOfBlock(void *block);
}
