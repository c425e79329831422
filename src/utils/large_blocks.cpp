#include "utils/large_blocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace LargeBlocks {

void mapSeparately()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace LargeBlocks
