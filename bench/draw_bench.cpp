// One DrawFrame at 1024x768 through the saver's own view, on a private Xvfb
// with Mesa, against the per-vertex evaluation of the mesh alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_clock.h"
#include "geometry/anim_phase.h"
#include "geometry/knot_mesh.h"
#include "platform/win32.h"
#include "platform/x11/display.h"
#include "platform/x11/x11_driver.h"
#include "render/frame.h"
#include "render/view_window.h"
#include "tests/support/knot_reference.h"
#include "tests/support/x_session.h"

static int Width = 1024, Height = 768;

static Vec3 Reference[VERTEX_COUNT];
static float ReferencePhase;

static void BuildPerVertex()
{
    ReferencePhase = NextPhase(ReferencePhase);
    BuildReferenceVertices(ReferencePhase, Reference);
}

static void BuildShared()
{
    AnimPhase = NextPhase(AnimPhase);
    BuildTubeVertices();
}

// The view the saver would create, as a top-level window of the screen's size.
static HWND CreateView()
{
    RegisterViewClass(nullptr);
    return CreateWindowEx(0, VIEW_CLASS_NAME, "Saver", WS_POPUP | WS_VISIBLE, 0, 0, Width, Height,
                          nullptr, nullptr, nullptr, nullptr);
}

// Lets the view's own timer draw its first frame, so the window is mapped
// and everything lazily set up in Mesa is in place before the clock starts.
static void DrawFirstFrameThroughTheQueue()
{
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        DispatchMessage(&msg);
        if (msg.message == WM_TIMER)
            return;
    }
}

struct FrameCost {
    double wallMicros, cpuMicros;
};

// Frames drawn back to back, no timer between them: the batch with the
// median wall time of three.
static FrameCost TimeFrames(int frames)
{
    FrameCost batches[3];
    for (FrameCost& b : batches) {
        double cpu = OwnCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f)
            DrawFrame();
        glFinish();
        b.wallMicros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
        b.cpuMicros = (OwnCpuSeconds() - cpu) * 1e6 / frames;
    }
    std::sort(batches, batches + 3, [](const FrameCost& a, const FrameCost& b) {
        return a.wallMicros < b.wallMicros;
    });
    return batches[1];
}

// An optional argument WIDTHxHEIGHT draws at another size: a tiny one leaves
// little but the per-draw cost, which does not depend on the pixels.
int main(int argc, char** argv)
{
    if (argc > 1 && (std::sscanf(argv[1], "%dx%d", &Width, &Height) != 2 || Width < 1 ||
                     Height < 1 || Width > 4096 || Height > 4096)) {
        std::fprintf(stderr, "usage: draw_bench [WIDTHxHEIGHT]\n");
        return 2;
    }
    XvfbServer server;
    if (!StartXvfb(Width, Height, &server)) {
        std::fprintf(stderr, "draw_bench: cannot start Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", server.name.c_str(), 1);
    UseDriver(&X11_DRIVER);
    HWND view = X11OpenDisplay(server.name.c_str()) ? CreateView() : nullptr;
    if (!view) {
        std::fprintf(stderr, "draw_bench: cannot create the view\n");
        StopXvfb(&server);
        return 1;
    }
    DrawFirstFrameThroughTheQueue();

    FrameCost draw = TimeFrames(60);
    DestroyWindow(view);
    X11CloseDisplay();
    StopXvfb(&server);

    double perVertex = MedianMicros(BuildPerVertex);
    double shared = MedianMicros(BuildShared);
    std::printf("DrawFrame at %dx%d, Xvfb + Mesa (LP_NUM_THREADS=%s)\n", Width, Height,
                getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "unset");
    std::printf("  DrawFrame                   %9.1f us wall, %.1f us CPU (all threads)\n",
                draw.wallMicros, draw.cpuMicros);
    std::printf("    of which BuildTubeVertices %8.1f us (%.1f%% of the wall time)\n", shared,
                100 * shared / draw.wallMicros);
    std::printf("  per-vertex evaluation       %9.1f us\n", perVertex);
    std::printf("  ratio DrawFrame / per-vertex evaluation %5.1f x\n", draw.wallMicros / perVertex);
    return 0;
}
