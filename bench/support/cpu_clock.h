#pragma once
// CPU time, as the kernel accounts it: what a figure labelled CPU is measured with, so that a
// loaded machine's waiting for a core does not count as work.
#include <dirent.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

// Another thread of this process, by its kernel id: the clock pthread_getcpuclockid() gives for it,
// made from the id as the kernel defines it. -1 once the thread has ended.
inline double threadCpuSeconds(pid_t thread)
{
    const clockid_t clock = clockid_t((~unsigned(thread) << 3) | 6);  // per thread (4), scheduler time (2)
    timespec t;
    if (thread <= 0 || clock_gettime(clock, &t) != 0)
        return -1;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The kernel id of this process's thread of that name (as pthread_setname_np gave it); 0 when none.
inline pid_t threadNamed(const char* name)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    pid_t found = 0;
    while (const dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.')
            continue;
        char comm[64] = {};
        const std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            if (std::fgets(comm, sizeof comm, f))
                comm[std::strcspn(comm, "\n")] = 0;
            std::fclose(f);
        }
        if (std::strcmp(comm, name) == 0) {
            found = pid_t(std::atoi(e->d_name));
            break;
        }
    }
    closedir(tasks);
    return found;
}

} // namespace benchclock
