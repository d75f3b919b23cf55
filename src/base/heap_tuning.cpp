#include "base/heap_tuning.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

void useHugePagesForHeap(char **argv)
{
#if defined(__linux__) && defined(__GLIBC__)
    const char *current = std::getenv("GLIBC_TUNABLES");
    if (current && std::strstr(current, "glibc.malloc.hugetlb"))
        return; // already set (by us or by the user): never start again
    std::string tunables = current && *current ? std::string(current) + ":" : std::string();
    tunables += "glibc.malloc.hugetlb=1";
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Only reached when the new start failed: go on with the ordinary heap.
#else
    (void)argv;
#endif
}
