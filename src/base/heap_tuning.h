#pragma once

#include <cstddef>

// Grids of a million sources mean millions of small allocations; most of their cost is the
// kernel faulting in fresh 4 KiB pages. This grows the main heap once by reserveBytes (address
// space only: pages are still faulted in as they are first used), keeps that room from being
// trimmed, and asks for transparent huge pages over it, so those faults come 2 MiB at a time.
// Call it first thing in main, on the main thread. Does nothing where that is not possible.
inline constexpr std::size_t kHeapReserveBytes = std::size_t(1) << 30;
void useHugePagesForHeap(std::size_t reserveBytes = kHeapReserveBytes);

// Every thread may open a heap of its own, and each heap keeps the room its frees left. A check
// run starts and ends hundreds of players whose threads spread over all of them, so resident
// memory grew with every source checked. This caps the number of heaps at a small multiple of the
// cores. Call it first thing in main, before any thread is started.
void limitThreadHeaps();

// Hands the free room inside every heap back to the system; what is in use stays where it is, and
// keepTopBytes of free room at the top of the main heap stay mapped (its reserve; with 0 the main
// heap shrinks to what it holds, and later growth comes without the huge-page advice). It takes each
// heap's lock in turn and costs a few hundred milliseconds on a large heap: call it between
// pieces of work, never per allocation.
void returnFreeHeapToSystem(std::size_t keepTopBytes = kHeapReserveBytes);
