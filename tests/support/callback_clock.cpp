/*
 * Times each call of the Steam callback pump on both the wall clock and the calling thread's CPU
 * clock. The results are added into file-level totals, which the accessors below read without
 * resetting, except for the longest-call figure.
 */
#include "tests/support/callback_clock.h"

#include "bench/support/cpu_clock.h"

#include <algorithm>
#include <chrono>

namespace {
double total = 0, totalCpu = 0, longest = 0;
}

// The linker sends every call of SteamAPI_RunCallbacks here, and the real one is __real_.
extern "C" void __real__Z21SteamAPI_RunCallbacksv();

extern "C" void __wrap__Z21SteamAPI_RunCallbacksv()
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = benchclock::threadCpuSeconds();
    __real__Z21SteamAPI_RunCallbacksv();
    totalCpu += benchclock::threadCpuSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    longest = std::max(longest, seconds);
}

double steamCallbackSeconds() { return total; }

double steamCallbackCpuSeconds() { return totalCpu; }

double takeLongestSteamCallback()
{
    const double value = longest;
    // Cleared after reading, so each call reports the longest pump since the previous call.
    longest = 0;
    return value;
}
