#include "core/LargeStorage.h"

#include <cstdint>
#include <sys/mman.h>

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

void AdviseHugePages(const void *data, size_t bytes)
{
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const uintptr_t from = (uintptr_t(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (uintptr_t(data) + bytes) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_HUGEPAGE);
}
