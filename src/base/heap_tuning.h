#pragma once

#include <cstddef>

// Grids of a million sources mean millions of small allocations; most of their cost is the
// kernel faulting in fresh 4 KiB pages. This grows the main heap once by reserveBytes (address
// space only: pages are still faulted in as they are first used), keeps that room from being
// trimmed, and asks for transparent huge pages over it, so those faults come 2 MiB at a time.
// Call it first thing in main, on the main thread. Does nothing where that is not possible.
inline constexpr std::size_t kHeapReserveBytes = std::size_t(1) << 30;
void useHugePagesForHeap(std::size_t reserveBytes = kHeapReserveBytes);
