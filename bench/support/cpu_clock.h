#pragma once
// CPU time, as the kernel accounts it: what a figure labelled CPU is measured with, so that a
// loaded machine's waiting for a core does not count as work.
#include <ctime>

namespace benchclock {

inline double cpuSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The calling thread's.
inline double threadCpuSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// Every thread of the process, those that ended included.
inline double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

} // namespace benchclock
