// Preloaded into the saver by make_animation.sh: each frame the saver
// presents through GLX is read from the back buffer just before the swap
// and written to $WIRLO_FRAME_DIR as a numbered PPM, with the time of its
// swap on a line of $WIRLO_FRAME_DIR/times. A frame read there is whole:
// reading the screen back from another client instead can catch the
// server half way through the image a swap sends it, and slows the saver
// by competing with it at the server.
#include <GL/gl.h>
#include <GL/glx.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

// The largest frame it keeps; larger ones are left out.
constexpr int MAX_PIXELS = 4096 * 4096;
static unsigned char Pixels[MAX_PIXELS * 3];

static void WriteFrame(const char* dir, int number, int width, int height)
{
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%06d.ppm", dir, number);
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    // GL's rows run bottom to top, a picture's top to bottom.
    for (int row = height - 1; row >= 0; --row)
        std::fwrite(Pixels + (size_t)row * width * 3, 3, width, out);
    std::fclose(out);
}

static void RecordFrame()
{
    static const char* dir = std::getenv("WIRLO_FRAME_DIR");
    static int frames = 0;
    if (!dir)
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int width = viewport[2], height = viewport[3];
    if (width <= 0 || height <= 0 || width * height > MAX_PIXELS)
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, Pixels);
    WriteFrame(dir, frames, width, height);
    char path[4096];
    std::snprintf(path, sizeof path, "%s/times", dir);
    if (FILE* times = std::fopen(path, "a")) {
        std::fprintf(times, "%lld %s/%06d.ppm\n",
                     (long long)now.tv_sec * 1000000000LL + now.tv_nsec, dir, frames);
        std::fclose(times);
    }
    ++frames;
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    RecordFrame();
    next(display, drawable);
}
