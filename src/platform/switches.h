#pragma once
// The switches of the client's pieces that lean on another program's internals (each listed
// with what it relies on in docs/ARCHITECTURE.md): a piece is on unless its environment
// variable is "0", read the same way for every piece.
#include <cstdlib>
#include <cstring>

namespace Switches {

// Blocks of a megabyte and more mapped on their own (LargeBlocks::mapSeparately).
inline constexpr const char *kMapLargeBlocks = "PUBLISHING_MAP_LARGE_BLOCKS";
// The reading threads' heap room (LargeBlocks::prepareThreadHeap).
inline constexpr const char *kHeapRoom = "PUBLISHING_HEAP_ROOM";
// Huge-page advice over large blocks and the heaps' room.
inline constexpr const char *kHugePages = "PUBLISHING_HUGE_PAGES";
// The printer list read once per print and lent to the print dialog (PrinterList).
inline constexpr const char *kKeepPrinterList = "PUBLISHING_KEEP_PRINTER_LIST";

inline constexpr const char *kAll[] = {kMapLargeBlocks, kHeapRoom, kHugePages, kKeepPrinterList};

inline bool on(const char *variable)
{
    const char *value = std::getenv(variable);
    return !value || std::strcmp(value, "0") != 0;
}

} // namespace Switches
