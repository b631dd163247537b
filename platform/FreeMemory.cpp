// The available memory, read from /proc/meminfo.
#include "platform/FreeMemory.h"

#include <cstdio>
#include <cstring>

uint64_t AvailableMemoryBytes()
{
    std::FILE *file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    char line[256];
    unsigned long long kibibytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file))
        found = std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &kibibytes) == 1;
    std::fclose(file);
    // The kernel counts in KiB; no machine has 2^54 of them.
    return found && kibibytes < (1ull << 54) ? uint64_t(kibibytes) * 1024u : 0;
}
