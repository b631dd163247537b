// How much memory the system could still give the tool, as the kernel estimates it.
#pragma once

#include <cstdint>

// The kernel's estimate of the memory available for new allocations without
// swapping (MemAvailable of /proc/meminfo), in bytes; 0 when it cannot be
// read, so that whoever asks errs on the side of not holding more.
uint64_t AvailableMemoryBytes();
