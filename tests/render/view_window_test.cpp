// The saver window procedure and its view, created inside the test process
// as the library creates them, drawing real frames with Mesa into a host
// window on a private Xvfb; the pictures are read back from the server.
#include "tests/support/in_process_server.h"

#include "geometry/anim_phase.h"
#include "platform/scrnsave.h"
#include "platform/user/timers.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/fps_overlay.h"
#include "render/frame.h"
#include "render/view_window.h"
#include "saver/saver_window.h"

#include <GL/glx.h>
#include <cmath>

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;

class SaverView : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = XCreateSimpleWindow(OtherClient(), DefaultRootWindow(OtherClient()), 0, 0, WIDTH,
                                   HEIGHT, 0, 0, 0);
        XMapWindow(OtherClient(), host);
        XSync(OtherClient(), False);
        WNDCLASS saverClass = {};
        saverClass.lpfnWndProc = ScreenSaverProc;
        saverClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
        saverClass.lpszClassName = "TestSaverClass";
        RegisterClass(&saverClass);
        saver = CreateWindowEx(0, "TestSaverClass", "Preview", WS_CHILD | WS_VISIBLE, 0, 0, WIDTH,
                               HEIGHT, (HWND)(uintptr_t)host, nullptr, SaverInstance, nullptr);
        ASSERT_NE(saver, nullptr);
        ASSERT_TRUE(IsWindow(ViewWindow));
        view = ViewWindow;
    }

    void TearDown() override
    {
        DestroyWindow(saver);
        X11BeginTrap();
        XDestroyWindow(OtherClient(), host);
        X11EndTrap();
        XSync(OtherClient(), False);
    }

    void Tick()
    {
        MSG tick = {view, WM_TIMER, FRAME_TIMER, 0, 0, {0, 0}};
        DispatchMessage(&tick);
    }

    Picture Shown()
    {
        XSync(X11Display(), False);
        Picture picture;
        EXPECT_TRUE(ReadWindow(OtherClient(), (Window)(uintptr_t)view, &picture));
        return picture;
    }

    Window host = 0;
    HWND saver = nullptr, view = nullptr;
};

// Hue sector 0..5 of a colourful pixel: red, yellow, green, cyan, blue, magenta.
int HueSector(uint32_t p)
{
    double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    double high = std::fmax(r, std::fmax(g, b)), low = std::fmin(r, std::fmin(g, b));
    double h;
    if (high == r)
        h = std::fmod((g - b) / (high - low) + 6.0, 6.0);
    else if (high == g)
        h = (b - r) / (high - low) + 2.0;
    else
        h = (r - g) / (high - low) + 4.0;
    return (int)std::floor(h + 0.5) % 6;
}

bool IsBlackBorder(const Picture& picture, int margin)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((x < margin || x >= picture.width - margin || y < margin ||
                 y >= picture.height - margin) &&
                picture.At(x, y) != 0)
                return false;
    return true;
}

TEST_F(SaverView, DrawsTheLitRainbowKnotOnBlackAndEveryTickMovesIt)
{
    float before = AnimPhase;
    Tick();
    EXPECT_EQ(AnimPhase, NextPhase(before)) << "one tick, one step";
    Picture first = Shown();
    ASSERT_EQ(first.width, WIDTH);
    ASSERT_EQ(first.height, HEIGHT);

    // Black where the knot is not: it stays well inside the frame.
    EXPECT_TRUE(IsBlackBorder(first, 40));
    int pixels = WIDTH * HEIGHT;
    int black = pixels - CountLit(first);
    EXPECT_GT(black, pixels / 2);

    // The knot's colours where it is: every hue of the wheel, fully
    // saturated where the light alone shines, white where it glints.
    int sectors[6] = {};
    int saturated = 0, highlights = 0;
    for (uint32_t p : first.pixels) {
        int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        int high = std::max(r, std::max(g, b)), low = std::min(r, std::min(g, b));
        if (IsColourful(p))
            ++sectors[HueSector(p)];
        saturated += high >= 128 && low <= 16;
        highlights += low >= 200;
    }
    int colourful = CountColourful(first);
    EXPECT_GT(colourful, pixels / 20);
    for (int s = 0; s < 6; ++s)
        EXPECT_GT(sectors[s], colourful / 50) << "hue sector " << s;
    EXPECT_GT(saturated, colourful / 10);
    EXPECT_GT(highlights, 0);

    Tick();
    Picture second = Shown();
    EXPECT_GT(CountDifferent(first, second), pixels / 100);
    Tick();
    EXPECT_GT(CountDifferent(second, Shown()), pixels / 100);
}

void ExpectProjection(double aspect)
{
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    double f = 1.0 / std::tan(30.0 * M_PI / 180.0);
    const double expected[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0,
                                 0, 0, -100.5 / 99.5, -1, 0, 0, -100.0 / 99.5, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << "element " << i;
}

TEST_F(SaverView, EverySizeSetsTheCameraAfresh)
{
    ExpectProjection(4.0 / 3.0);
    GLdouble camera[16], again[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, camera);
    MSG size = {view, WM_SIZE, 0, MAKELPARAM(800, 400), 0, {0, 0}};
    DispatchMessage(&size);
    DispatchMessage(&size);
    ExpectProjection(2.0);
    glGetDoublev(GL_MODELVIEW_MATRIX, again);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(camera[i], again[i]) << "element " << i;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 400);
}

TEST_F(SaverView, ZeroHeightKeepsEverythingFinite)
{
    MSG size = {view, WM_SIZE, 0, MAKELPARAM(WIDTH, 0), 0, {0, 0}};
    DispatchMessage(&size);
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    for (double v : m)
        EXPECT_TRUE(std::isfinite(v));
    Tick();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(SaverView, DestructionReleasesTheContextAndEndsTheLoop)
{
    Tick();
    ASSERT_NE(glXGetCurrentContext(), nullptr);
    Window viewX = (Window)(uintptr_t)view;
    ASSERT_TRUE(DestroyWindow(saver));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_FALSE(X11WindowExists(viewX));
    EXPECT_FALSE(KillTimer(view, FrameTimerId)) << "the frame timer is gone";
    MSG msg;
    ASSERT_TRUE(NextMessage(&msg));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u);
}

// Held while its host is unmapped, the animation goes on from where it
// stopped: the first frame after the hold is the next tick's frame, the very
// picture that tick draws when nothing was held.
TEST_F(SaverView, AHeldAnimationGoesOnFromWhereItStopped)
{
    ASSERT_TRUE(PumpUntil(view, WM_TIMER)) << "the view's own timer ticks";
    XUnmapWindow(OtherClient(), host);
    XSync(OtherClient(), False);
    ASSERT_TRUE(PumpWhile([] { return UserTimerTimeoutMs() != -1; }))
        << "the frame timer is still due: the wait would not be endless";
    float last = AnimPhase;
    MSG msg;
    while (NextMessage(&msg, 300)) {
        EXPECT_NE(msg.message, (UINT)WM_TIMER) << "a tick for a window no one can see";
        DispatchMessage(&msg);
    }
    EXPECT_EQ(AnimPhase, last);

    XMapWindow(OtherClient(), host);
    XSync(OtherClient(), False);
    ASSERT_TRUE(PumpUntil(view, WM_TIMER));
    EXPECT_EQ(AnimPhase, NextPhase(last));
    Picture resumed = Shown();
    AnimPhase = last;
    Tick();
    Picture expected = Shown();
    ASSERT_GT(CountColourful(expected), WIDTH * HEIGHT / 50) << "the knot is drawn";
    EXPECT_EQ(CountDifferent(resumed, expected), 0);
}

// The host's owner destroys it while we still think we can draw: frames
// drawn into the vanished window must do no harm, and the end comes as
// soon as the news arrives.
TEST_F(SaverView, FramesAfterTheHostVanishedDoNoHarm)
{
    Tick();
    XDestroyWindow(OtherClient(), host);
    XSync(OtherClient(), False);
    for (int i = 0; i < 3; ++i)
        Tick();
    MSG msg;
    bool quit = false;
    while (!quit && NextMessage(&msg))
        if (msg.message == WM_QUIT)
            quit = true;
        else
            DispatchMessage(&msg);
    EXPECT_TRUE(quit);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_FALSE(IsWindow(saver));
}

// The frame-rate line of -fps is drawn over the finished frame, in its
// corner only, and leaves nothing behind: with it off, a frame is the same to
// the pixel as one drawn before it was ever on.
TEST_F(SaverView, TheFrameRateLineTouchesOnlyItsCornerAndLeavesNoTrace)
{
    const float phase = 0.25f;
    auto FrameAt = [&](bool fps) {
        X11ShowFpsLine(fps);
        AnimPhase = phase;
        Tick();
        X11ShowFpsLine(false);
        return Shown();
    };
    Picture plain = FrameAt(false);
    Picture withLine = FrameAt(true);
    Picture plainAgain = FrameAt(false);
    ASSERT_EQ(plain.width, WIDTH);
    EXPECT_EQ(CountDifferent(plain, plainAgain), 0) << "the line changed later frames";

    // Every changed pixel within the bottom-left corner, and the line in
    // white there.
    int outside = 0, white = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            uint32_t p = withLine.At(x, y);
            bool inCorner = x < WIDTH / 4 && y >= HEIGHT - HEIGHT / 16;
            if (p != plain.At(x, y) && !inCorner)
                ++outside;
            white += inCorner && p == 0xFFFFFF;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(white, 100) << "no line of text in the corner";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
