#include "core/KeptStorage.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnFreedMemory(size_t bytes)
{
    // Only storage larger than a container's share gets here; smaller amounts the allocator
    // reuses soon enough.
    constexpr size_t kWorthReturning = size_t(8) << 20;
    if (bytes < kWorthReturning) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
