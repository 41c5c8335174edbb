#include "shell/large_blocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zavik {

void MapLargeBlocks() {
#if defined(__GLIBC__)
  // A fixed threshold also keeps the trim threshold at its default: a freed top of the
  // heap above 128 KiB is given back at once.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace zavik
