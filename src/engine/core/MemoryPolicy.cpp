#include "engine/core/MemoryPolicy.h"

#include <malloc.h>

#include <climits>

namespace engine {

void keepFreedMemoryForReuse() {
    // Large blocks come from the heap (not one mapping each, unmapped on free), and the heap
    // is not trimmed on every free: both would hand back pages the next frame needs again.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

void releaseFreedMemory() {
    malloc_trim(0);
}

} // namespace engine
