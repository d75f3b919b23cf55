#include "base/heap_tuning.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void useHugePagesForHeap(std::size_t reserveBytes)
{
#if defined(__linux__) && defined(__GLIBC__)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    constexpr std::size_t kStep = 64 * 1024; // below the mmap threshold: served from the heap
    // The next growth of the heap takes the whole reserve; freed room at its top stays.
    if (mallopt(M_TRIM_THRESHOLD, int(reserveBytes)) == 0 || mallopt(M_TOP_PAD, int(reserveBytes)) == 0)
        return;
    auto *const before = static_cast<char *>(sbrk(0));
    void *probe[64] = {};
    for (int i = 0; i < 64 && static_cast<char *>(sbrk(0)) - before < std::ptrdiff_t(reserveBytes); ++i)
        probe[i] = std::malloc(kStep);
    for (void *block : probe)
        std::free(block);
    // Later growth comes in big steps too, without reserving this much each time.
    mallopt(M_TOP_PAD, 64 << 20);
    const auto start = (reinterpret_cast<std::uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE); // advice only: failure is harmless
#else
    (void)reserveBytes;
#endif
}

void limitThreadHeaps()
{
#if defined(__linux__) && defined(__GLIBC__)
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // A handful of heaps is enough to keep threads from queueing on one lock.
    const int heaps = int(std::clamp(2 * cores, 2L, 8L));
    mallopt(M_ARENA_MAX, heaps);
#endif
}

void returnFreeHeapToSystem(std::size_t keepTopBytes)
{
#if defined(__linux__) && defined(__GLIBC__)
    malloc_trim(keepTopBytes);
#else
    (void)keepTopBytes;
#endif
}
