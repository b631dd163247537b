// Resident memory of the benchmark's own process, read from /proc, for the benchmarks that report
// a peak.
#pragma once

#include <fstream>
#include <string>

// Resident memory of this process, now ("VmRSS:") or at its peak since the
// last ResetPeakMemory ("VmHWM:"), in megabytes; 0 when /proc does not say.
inline double MemoryMB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

// Starts a new peak from the present resident size; false where the kernel
// does not allow it, and the peak is then the process's whole life's.
inline bool ResetPeakMemory() { return bool(std::ofstream("/proc/self/clear_refs") << "5"); }
