#include "heap_policy.h"

#include <cstdlib>  // tells which C library this is

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tovik {

void UseOneHeapForAllThreads() {
#ifdef __GLIBC__
    // Blocks up to the largest a parse of a long list asks for come from the
    // heap rather than a mapping of their own, and a few megabytes left free
    // at its top stay for the next answer instead of going back at once.
    constexpr int kOwnMappingFrom = 32 << 20;
    constexpr int kKeptFreeAtTop = 8 << 20;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeAtTop);
#endif
}

}  // namespace tovik
