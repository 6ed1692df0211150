#pragma once

// The process's resource limits, looked at before the GL library loads.
// Mesa's software rasteriser makes its threads as the first GL call sets up
// the screen, and it does not survive a thread it cannot make: under a
// process limit it waits for ever on the missing thread (with the keyboard
// and pointer grabbed), under an address-space limit it frees twice and
// aborts. So the threads it may make are fitted to the limits first, and a
// descriptor limit too small to connect to the window system and load the
// GL library is said before either is tried.

#include <cstdint>

// What the fitting goes by; RLIM_INFINITY where a limit is unlimited.
struct ProcessLimits {
    uint64_t tasksAllowed;    // RLIMIT_NPROC; RLIM_INFINITY where it does not bind (root)
    uint64_t tasksRunning;    // the user's processes and threads, this one included
    uint64_t addressSpace;    // RLIMIT_AS, bytes
    uint64_t threadStack;     // a new thread's stack, bytes
    int processors;           // what the rasteriser makes one thread for, each
};

// The rasteriser threads that fit these limits, or -1 where its own choice
// (one for each processor) fits.
int FitRenderThreads(const ProcessLimits& limits);

// Sets LP_NUM_THREADS to what fits this process's limits, unless the user
// has set it or the default fits.
void FitRenderThreadsToLimits();

// Descriptors: where fewer are free than connecting to the window system
// and loading the GL library take, one line naming the limit and true.
bool TooFewDescriptors();

// A line for a signal pipe that could not be made: errno's reason, and the
// limit where the reason is that.
void SayNoSignalPipe(int error);
