// Processor time of the benchmark's whole process, every thread included, for the benchmarks
// whose work spreads over threads of their own on a shared machine.
#pragma once

#include <sys/resource.h>

// User and system time of every thread of this process so far, in
// milliseconds (system time: mostly the page faults of fresh memory).
struct TProcessorTime {
    double UserMs = 0, SystemMs = 0;
};

inline TProcessorTime ProcessorTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// Both together, in seconds: unlike the wall clock, it barely moves with
// what other programs take of the processors.
inline double ProcessSeconds()
{
    const TProcessorTime time = ProcessorTime();
    return (time.UserMs + time.SystemMs) / 1e3;
}
