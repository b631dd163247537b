// Processor time of the benchmark's whole process, every thread included, for the benchmarks
// whose work spreads over threads of their own on a shared machine.
#pragma once

#include <sys/resource.h>

// User and system time of every thread of this process so far, in seconds:
// unlike the wall clock, it barely moves with what other programs take of
// the processors.
inline double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
