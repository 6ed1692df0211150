#pragma once

#include <sys/types.h>

// Wall-clock microseconds per call of fn: the median of several batches,
// each long enough for the clock's resolution not to matter.
double MedianMicros(void (*fn)(), int batches = 7, double batchSeconds = 0.15);

// CPU seconds (user + system, all threads) this process has used.
double OwnCpuSeconds();

// Peak resident set (VmHWM) of a process in KiB; -1 if it is gone.
long PeakRssKib(pid_t pid);
