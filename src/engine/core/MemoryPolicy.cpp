#include "engine/core/MemoryPolicy.h"

#include <malloc.h>

#include <climits>

namespace engine {

void keepFreedMemoryForReuse() {
    // Large blocks come from the heap (not one mapping each, unmapped on free), and the heap
    // is not trimmed on every free: both would hand back pages the next frame needs again.
    // One heap for all threads: a worker thread's own heap holds no block of 64 MB or more
    // (a 4096 x 4096 frame) and maps each one afresh whatever M_MMAP_MAX says.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_ARENA_MAX, 1);
}

void releaseFreedMemory() {
    malloc_trim(0);
}

} // namespace engine
