/*
 * Times a function in batches on the steady clock and reads this process's CPU clock and another
 * process's peak memory. The functions keep no state between calls.
 */
#include "bench/bench_clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

static double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MedianMicros(void (*fn)(), int batches, double batchSeconds)
{
    // Calibrate the batch length on one call, then keep it fixed.
    auto start = std::chrono::steady_clock::now();
    fn();
    // The floor keeps the division finite when one call is too short to measure: 0.15 s / 1e-7 s
    // caps a batch at about 1.5 million calls.
    double once = std::max(SecondsSince(start), 1e-7);
    long calls = std::max(1L, (long)(batchSeconds / once));
    std::vector<double> perCall;
    for (int b = 0; b < batches; ++b) {
        start = std::chrono::steady_clock::now();
        for (long c = 0; c < calls; ++c)
            fn();
        perCall.push_back(SecondsSince(start) * 1e6 / (double)calls);
    }
    std::sort(perCall.begin(), perCall.end());
    // Seven batches give entry 3, the middle one. batches must be at least 1, since an empty
    // vector has no entry to return.
    return perCall[perCall.size() / 2];
}

double OwnCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

long PeakRssKib(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}
