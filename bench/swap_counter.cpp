// Preloaded into a GL program to count the frames it presents: every buffer
// swap, through GLX or EGL, adds one to a counter in a file the benchmark
// reads while the program runs, and leaves the time it came. The program is
// not changed otherwise.
#include "bench/swap_log.h"

#include <GL/glx.h>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

static SwapLog* Log()
{
    static SwapLog* log = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* path = std::getenv("WIRLO_SWAP_COUNT");
        int fd = path ? open(path, O_RDWR) : -1;
        if (fd >= 0) {
            void* mapped = mmap(nullptr, sizeof *log, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED)
                log = static_cast<SwapLog*>(mapped);
            close(fd);
        }
    }
    return log;
}

// The stamp is written before the count that makes it visible.
static void CountSwap()
{
    SwapLog* log = Log();
    if (!log)
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t n = __atomic_load_n(&log->count, __ATOMIC_RELAXED);
    log->stampNs[n % SWAP_LOG_STAMPS] = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
    __atomic_store_n(&log->count, n + 1, __ATOMIC_RELEASE);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    CountSwap();
    next(display, drawable);
}

extern "C" unsigned eglSwapBuffers(void* display, void* surface)
{
    using Swap = unsigned (*)(void*, void*);
    static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    CountSwap();
    return next(display, surface);
}
