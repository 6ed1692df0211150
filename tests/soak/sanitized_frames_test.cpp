// Ten thousand frames through the saver's own view, built with the address,
// leak and undefined-behaviour sanitizers, as fast as they can be drawn.
//
// The view sits inside a host window of the test's own, as in a preview, so
// no input ever reaches it. Each frame is a WM_TIMER posted to the view and
// dispatched by the message loop, the way the timer delivers them.

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "geometry/anim_phase.h"
#include "platform/win32.h"
#include "platform/x11/display.h"
#include "platform/x11/x11_driver.h"
#include "render/view_window.h"
#include "tests/support/x_session.h"

// Leaks inside the X and GL libraries are theirs, not the saver's; an
// allocation the saver leaks through them still shows unless a library
// frame is on its stack.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n"
           "leak:libglapi.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libfontconfig.so\n"
           "leak:libXft.so\n";
}

constexpr int FRAMES = 10000;
constexpr int SIZE_X = 64, SIZE_Y = 48;

static long ResidentKib()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

static HWND CreateViewIn(Window host, int width, int height)
{
    RegisterViewClass(nullptr);
    return CreateWindowEx(0, VIEW_CLASS_NAME, "Saver",
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width,
                          height, (HWND)(uintptr_t)host, nullptr, nullptr, nullptr);
}

// Posts one timer tick and dispatches until it has been handled.
static bool Tick(HWND view)
{
    if (!PostMessage(view, WM_TIMER, FRAME_TIMER, 0))
        return false;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        DispatchMessage(&msg);
        if (msg.message == WM_TIMER && msg.hwnd == view)
            return true;
    }
    return false;
}

// Dispatches until message reaches hwnd. Posted messages come before X
// events are read, so a change made through X shows only once the queue has
// run dry; the view's own timer keeps the loop turning meanwhile.
static bool DispatchUntil(UINT message, HWND hwnd)
{
    MSG msg;
    for (int count = 0; count < 10000 && GetMessage(&msg, nullptr, 0, 0); ++count) {
        DispatchMessage(&msg);
        if (msg.message == message && msg.hwnd == hwnd)
            return true;
    }
    return false;
}

// A private server, the test's own connection to it and a host window on
// that connection for the view to live in.
class SanitizedView : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartXvfb(SIZE_X, SIZE_Y, &server));
        setenv("DISPLAY", server.name.c_str(), 1);
        // One rasterising thread is plenty for 64x48 and spares a busy machine.
        setenv("LP_NUM_THREADS", "1", 0);
        display = XOpenDisplay(server.name.c_str());
        ASSERT_NE(display, nullptr);
        ASSERT_NE(X11OpenDisplay(server.name.c_str()), nullptr);
        host = CreateHostWindow(display, 0, 0, SIZE_X, SIZE_Y);
        UseDriver(&X11_DRIVER);
    }

    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        // The layer's own connection stays open: closing it unloads Mesa's
        // driver, and the suppressions above could no longer name the
        // library its allocations came from.
        StopXvfb(&server);
    }

    void ExpectKnotShows(HWND view)
    {
        Picture picture;
        ASSERT_TRUE(ReadWindow(display, (Window)(uintptr_t)view, &picture));
        EXPECT_GT(CountColourful(picture), SIZE_X * SIZE_Y / 20) << "no knot in the last frame";
    }

    // Destruction releases the context and ends the loop with code 0.
    void ExpectDestroyEndsTheLoop(HWND view)
    {
        EXPECT_TRUE(DestroyWindow(view));
        MSG msg;
        EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, (UINT)WM_QUIT);
        EXPECT_EQ(msg.wParam, 0u);
    }

    XvfbServer server{};
    Display* display = nullptr;
    Window host = 0;
};

TEST_F(SanitizedView, TenThousandTicksDrawAndReleaseEverything)
{
    HWND view = CreateViewIn(host, SIZE_X, SIZE_Y);
    ASSERT_NE(view, nullptr);
    long residentEarly = 0;
    int frames = 0;
    for (; frames < FRAMES && Tick(view); ++frames)
        if (frames == FRAMES / 10)
            residentEarly = ResidentKib();
    ASSERT_EQ(frames, FRAMES) << "the message loop ended early";
    long growth = ResidentKib() - residentEarly;

    ExpectKnotShows(view);
    EXPECT_TRUE(AnimPhase >= 0 && AnimPhase < 1);
    ExpectDestroyEndsTheLoop(view);

    // What the first tenth of the frames set up may stay; the other nine
    // tenths must not need more memory.
    std::printf("resident memory grew by %ld KiB over the last %d frames\n", growth,
                FRAMES - FRAMES / 10);
    EXPECT_LT(growth, 4096) << "KiB";
}

// A view born with no size, and sizes with no width, no height or neither,
// each drawn into; then a real size again brings the knot back.
TEST_F(SanitizedView, ZeroSizesDrawHarmlesslyAndTheKnotComesBack)
{
    HWND view = CreateViewIn(host, 0, 0);
    ASSERT_NE(view, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(view, &client));
    EXPECT_EQ(client.right - client.left, 0);
    EXPECT_EQ(client.bottom - client.top, 0);
    ASSERT_TRUE(Tick(view));

    struct Size {
        int width, height;
    } sizes[] = {{0, 0}, {0, SIZE_Y}, {SIZE_X, 0}, {1, 1}, {0, 0}, {65535, 0}, {0, 65535}};
    for (const Size& size : sizes) {
        ASSERT_TRUE(PostMessage(view, WM_SIZE, 0, MAKELPARAM(size.width, size.height)));
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(Tick(view)) << size.width << "x" << size.height;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << size.width << "x" << size.height;
    }

    ASSERT_TRUE(SetWindowPos(view, nullptr, 0, 0, SIZE_X, SIZE_Y, SWP_NOMOVE));
    XSync(display, False);
    ASSERT_TRUE(DispatchUntil(WM_SIZE, view));
    ASSERT_TRUE(Tick(view));
    ExpectKnotShows(view);
    ExpectDestroyEndsTheLoop(view);
}
