// The machine's load, printed beside timings so that a figure from a busy machine reads as one.
#pragma once

#include <fstream>

// The one-minute load average from /proc; 0 where it cannot be read.
inline double LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}
