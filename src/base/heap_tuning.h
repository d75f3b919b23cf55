#pragma once

// Grids of a million sources mean millions of small allocations; most of their cost is the
// kernel faulting in fresh 4 KiB pages. glibc backs the heap with transparent huge pages when
// its tunable says so, and tunables are read only at process start: so the process sets the
// tunable and starts itself again, once. Does nothing where that is not possible.
void useHugePagesForHeap(char **argv);
