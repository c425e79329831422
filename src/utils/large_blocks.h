#pragma once
// Large blocks (list answers and what they are parsed into, many megabytes each) are mapped
// on their own: freed, they go back to the system at once, and growing one is a remap, not
// a copy. glibc otherwise raises its threshold to the largest block freed, after which such
// blocks come from the heap: each growing answer was copied at every step, and the process
// kept the height of its largest reload.
namespace LargeBlocks {
// Once at start, before the first list is loaded.
void mapSeparately();
}
