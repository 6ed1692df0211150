// Preloaded into a GL program to count the frames it presents: every buffer
// swap, through GLX or EGL, adds one to a counter in a file the benchmark
// reads while the program runs. The program is not changed otherwise.
#include <GL/glx.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

static uint64_t* Counter()
{
    static uint64_t* counter = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* path = std::getenv("WIRLO_SWAP_COUNT");
        int fd = path ? open(path, O_RDWR) : -1;
        if (fd >= 0) {
            void* mapped = mmap(nullptr, sizeof *counter, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED)
                counter = static_cast<uint64_t*>(mapped);
            close(fd);
        }
    }
    return counter;
}

static void CountSwap()
{
    if (uint64_t* counter = Counter())
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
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
