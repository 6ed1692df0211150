// Preloaded into a GL program to stop it with a chosen frame on the screen:
// right after its WIRLO_STOP_AT_FRAME-th buffer swap, through GLX or EGL,
// has been handed to the window system, the process stops itself
// (SIGSTOP), so that the picture can be read back at leisure. The frame's
// number alone decides what the saver draws, whatever the time.
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>

static bool StopsNow()
{
    static long count = 0;
    static const char* at = std::getenv("WIRLO_STOP_AT_FRAME");
    return at && ++count == std::atol(at);
}

struct _XDisplay;

extern "C" void glXSwapBuffers(_XDisplay* display, unsigned long drawable)
{
    using Swap = void (*)(_XDisplay*, unsigned long);
    using Sync = int (*)(_XDisplay*, int);
    static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static Sync sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    next(display, drawable);
    if (StopsNow()) {
        // The frame's pixels are with the server before the process stops.
        if (sync)
            sync(display, 0);
        raise(SIGSTOP);
    }
}

extern "C" unsigned eglSwapBuffers(void* display, void* surface)
{
    using Swap = unsigned (*)(void*, void*);
    static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    unsigned swapped = next(display, surface);
    // Mesa has committed the buffer and flushed the connection.
    if (StopsNow())
        raise(SIGSTOP);
    return swapped;
}
