// The Win32 subset over X, inside the test process, against a private Xvfb:
// what a window procedure written for Windows relies on.
#include "tests/support/in_process_server.h"
#include "tests/support/recording_window.h"

#include "platform/user/timers.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/native_window.h"
#include "platform/x11/x_events.h"

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <vector>

namespace {

// What each window saw of its children while its WM_DESTROY ran.
std::vector<std::pair<HWND, bool>> ChildAliveAtDestroy;
HWND WatchedChild;
// Whether WM_DESTROY posts the quit, as a program's main window does.
bool QuitOnDestroy;

class Win32Subset : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ResetRecordingClass());
        ChildAliveAtDestroy.clear();
        WatchedChild = nullptr;
        QuitOnDestroy = false;
        RecordingOnDestroy = [](HWND hwnd) {
            ChildAliveAtDestroy.push_back({hwnd, WatchedChild && IsWindow(WatchedChild)});
            if (QuitOnDestroy)
                PostQuitMessage(0);
        };
    }

    HWND Create(DWORD style, int width, int height, HWND parent = nullptr, DWORD exStyle = 0,
                int x = 0, int y = 0)
    {
        return CreateWindowEx(exStyle, "Recording", "recording", style, x, y, width, height,
                              parent, nullptr, nullptr, nullptr);
    }

    // Drains what is waiting, then stops at the first quiet moment.
    void DrainQueue()
    {
        MSG msg;
        while (NextMessage(&msg, 200))
            if (msg.message != WM_QUIT)
                DispatchMessage(&msg);
    }
};

Window OtherClientWindow(int width, int height)
{
    Window window = XCreateSimpleWindow(OtherClient(), DefaultRootWindow(OtherClient()), 0, 0,
                                        width, height, 0, 0, 0);
    XMapWindow(OtherClient(), window);
    XSync(OtherClient(), False);
    return window;
}

Window VanishedWindow()
{
    Window window = OtherClientWindow(10, 10);
    XDestroyWindow(OtherClient(), window);
    XSync(OtherClient(), False);
    return window;
}

HWND Handle(Window window)
{
    return (HWND)(uintptr_t)window;
}

TEST_F(Win32Subset, IsWindowKnowsEveryClientsWindowsAndNothingElse)
{
    HWND own = Create(WS_POPUP, 10, 10);
    ASSERT_NE(own, nullptr);
    const struct {
        const char* name;
        HWND hwnd;
        BOOL expected;
    } cases[] = {
        {"zero", nullptr, FALSE},
        {"root", Handle(DefaultRootWindow(OtherClient())), TRUE},
        {"another client's", Handle(OtherClientWindow(10, 10)), TRUE},
        {"vanished", Handle(VanishedWindow()), FALSE},
        {"never existed", Handle(0x1FFFFFFF), FALSE},
        {"our own", own, TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWindow(c.hwnd), c.expected) << c.name;
    DestroyWindow(own);
    EXPECT_FALSE(IsWindow(own)) << "destroyed";
}

TEST_F(Win32Subset, VisibleWindowGetsItsSizeRightAfterCreation)
{
    HWND visible = Create(WS_POPUP | WS_VISIBLE, 300, 200);
    ASSERT_NE(visible, nullptr);
    std::vector<UINT> seen = MessagesOf(visible);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], (UINT)WM_CREATE);
    EXPECT_EQ(seen[1], (UINT)WM_SIZE);
    EXPECT_EQ(Recorded[1].lParam, MAKELPARAM(300, 200));

    HWND hidden = Create(WS_POPUP, 300, 200);
    EXPECT_EQ(MessagesOf(hidden), std::vector<UINT>{WM_CREATE});
    DestroyWindow(visible);
    DestroyWindow(hidden);
}

TEST_F(Win32Subset, RefusedCreationLeavesNoWindow)
{
    RecordingCreateAnswer = -1;
    XSelectInput(OtherClient(), DefaultRootWindow(OtherClient()), SubstructureNotifyMask);
    XSync(OtherClient(), False);
    EXPECT_EQ(Create(WS_POPUP | WS_VISIBLE, 50, 50), nullptr);
    XSync(X11Display(), False);
    XSync(OtherClient(), False);
    XEvent event;
    ASSERT_TRUE(XCheckTypedEvent(OtherClient(), CreateNotify, &event));
    Window created = event.xcreatewindow.window;
    EXPECT_FALSE(IsWindow(Handle(created)));
    XSelectInput(OtherClient(), DefaultRootWindow(OtherClient()), 0);
}

TEST_F(Win32Subset, ZeroSizedWindowIsCreatedAndReportsZero)
{
    HWND parent = Create(WS_POPUP, 100, 100);
    HWND empty = Create(WS_CHILD | WS_VISIBLE, 0, 0, parent);
    ASSERT_NE(empty, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(empty, &client));
    EXPECT_EQ(client.right - client.left, 0);
    EXPECT_EQ(client.bottom - client.top, 0);
    EXPECT_EQ(Recorded.back().message, (UINT)WM_SIZE);
    EXPECT_EQ(Recorded.back().lParam, 0);
    DestroyWindow(parent);
}

TEST_F(Win32Subset, DestroyTellsTheParentFirstWhileItsChildrenStillExist)
{
    HWND parent = Create(WS_POPUP | WS_VISIBLE, 100, 100);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 50, 50, parent);
    Window childX = (Window)(uintptr_t)child;
    WatchedChild = child;
    PostMessage(child, WM_KEYDOWN, 0, 0);
    ASSERT_TRUE(DestroyWindow(parent));

    ASSERT_EQ(ChildAliveAtDestroy.size(), 2u);
    EXPECT_EQ(ChildAliveAtDestroy[0].first, parent);
    EXPECT_TRUE(ChildAliveAtDestroy[0].second);
    EXPECT_EQ(ChildAliveAtDestroy[1].first, child);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(X11WindowExists(childX));
    EXPECT_FALSE(DestroyWindow(parent)) << "a second time";
    // What was posted to the child went with it.
    Recorded.clear();
    DrainQueue();
    EXPECT_TRUE(MessagesOf(child).empty());
}

TEST_F(Win32Subset, UserInputBecomesWindowMessages)
{
    // A full-screen-style window takes the keyboard and pointer itself.
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 200, 200, nullptr, WS_EX_TOPMOST, 100, 100);
    ASSERT_NE(hwnd, nullptr);
    DrainQueue();
    Recorded.clear();
    MovePointer(OtherClient(), 150, 170);
    ASSERT_TRUE(PumpUntil(hwnd, WM_MOUSEMOVE));
    EXPECT_EQ(Recorded.back().lParam, MAKELPARAM(50, 70)) << "client coordinates";

    const struct {
        const char* name;
        void (*act)();
        UINT message;
    } cases[] = {
        {"key", [] { PressKey(OtherClient(), "a"); }, WM_KEYDOWN},
        {"left", [] { ClickButton(OtherClient(), 1); }, WM_LBUTTONDOWN},
        {"middle", [] { ClickButton(OtherClient(), 2); }, WM_MBUTTONDOWN},
        {"right", [] { ClickButton(OtherClient(), 3); }, WM_RBUTTONDOWN},
        {"wheel", [] { ClickButton(OtherClient(), 4); }, WM_MOUSEWHEEL},
    };
    for (const auto& c : cases) {
        Recorded.clear();
        c.act();
        EXPECT_TRUE(PumpUntil(hwnd, c.message)) << c.name;
        for (const RecordedMessage& l : Recorded)
            EXPECT_TRUE(l.message == c.message || l.message == WM_SETCURSOR ||
                        l.message == WM_PAINT || l.message == WM_ERASEBKGND)
                << c.name << " also gave message " << l.message;
    }

    Recorded.clear();
    XSetInputFocus(OtherClient(), DefaultRootWindow(OtherClient()), RevertToNone, CurrentTime);
    XFlush(OtherClient());
    EXPECT_TRUE(PumpUntil(hwnd, WM_ACTIVATEAPP));
    bool inactive = false;
    for (const RecordedMessage& l : Recorded)
        inactive = inactive || (l.message == WM_ACTIVATE && l.wParam == WA_INACTIVE);
    EXPECT_TRUE(inactive);
    DestroyWindow(hwnd);
}

TEST_F(Win32Subset, ChildOfAnotherClientsWindowEndsWithIt)
{
    Window host = OtherClientWindow(120, 80);
    RECT client;
    ASSERT_TRUE(GetClientRect(Handle(host), &client));
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 80);

    HWND child = Create(WS_CHILD | WS_VISIBLE, 120, 80, Handle(host));
    HWND grandchild = Create(WS_CHILD | WS_VISIBLE, 120, 80, child);
    ASSERT_NE(grandchild, nullptr);
    WatchedChild = grandchild;
    DrainQueue();
    XDestroyWindow(OtherClient(), host);
    XSync(OtherClient(), False);
    ASSERT_TRUE(PumpWhile([] { return ChildAliveAtDestroy.size() < 2; }));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    ASSERT_EQ(ChildAliveAtDestroy.size(), 2u);
    EXPECT_EQ(ChildAliveAtDestroy[0].first, child) << "outermost first, as DestroyWindow";
    EXPECT_EQ(ChildAliveAtDestroy[1].first, grandchild);
    EXPECT_FALSE(GetClientRect(Handle(host), &client)) << "a vanished window has no size";
}

// A daemon's window, inside a top-level of its own, holding a saver window
// that holds a view. Each new size of the host reaches both, natively and
// as WM_SIZE, and the top-level's, which is watched as the host's
// ancestor, does not.
TEST_F(Win32Subset, WindowsInsideAHostTakeItsNewSize)
{
    Window outer = OtherClientWindow(400, 300);
    Window host = XCreateSimpleWindow(OtherClient(), outer, 10, 10, 200, 150, 0, 0, 0);
    XMapWindow(OtherClient(), host);
    XSync(OtherClient(), False);
    HWND saver = Create(WS_CHILD | WS_VISIBLE, 200, 150, Handle(host));
    HWND view = Create(WS_CHILD | WS_VISIBLE, 200, 150, saver);
    ASSERT_NE(view, nullptr);
    DrainQueue();
    XResizeWindow(OtherClient(), host, 320, 240);
    XResizeWindow(OtherClient(), outer, 500, 400);
    XSync(OtherClient(), False);
    // The host's notice is on our connection once a round trip of ours
    // has been answered; whatever the driver asks for it is done by the
    // next one.
    XSync(X11Display(), False);
    X11ProcessEvents();
    XSync(X11Display(), False);
    const int width = 320, height = 240;
    for (HWND hwnd : {saver, view}) {
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(OtherClient(), (Window)(uintptr_t)hwnd, &attributes));
        EXPECT_EQ(attributes.width, width);
        EXPECT_EQ(attributes.height, height);
    }
    auto Sized = [&](HWND hwnd) {
        RECT client;
        return GetClientRect(hwnd, &client) && client.right == width &&
               client.bottom == height;
    };
    EXPECT_TRUE(PumpWhile([&] { return !Sized(saver) || !Sized(view); }))
        << "no WM_SIZE of the host's size";
    DestroyWindow(saver);
    XDestroyWindow(OtherClient(), outer);
    XSync(OtherClient(), False);
    DrainQueue();
}

enum Concealment { IN_VIEW, NO_SIZE, HOST_UNMAPPED, HOSTS_PARENT_UNMAPPED, COVERED, PARTLY_COVERED };

// Another client's windows over or around ours: a top-level, the host inside
// it, a window that covers them and one that covers a corner.
struct Scene {
    Window outer, host, cover, corner;
};

void Conceal(const Scene& scene, Concealment how, HWND ours, bool concealed)
{
    Display* other = OtherClient();
    switch (how) {
    case IN_VIEW:
        break;
    case NO_SIZE:
        if (!concealed)
            SetWindowPos(ours, nullptr, 0, 0, 120, 80, SWP_NOMOVE);
        break;
    case HOST_UNMAPPED:
        concealed ? XUnmapWindow(other, scene.host) : XMapWindow(other, scene.host);
        break;
    case HOSTS_PARENT_UNMAPPED:
        concealed ? XUnmapWindow(other, scene.outer) : XMapWindow(other, scene.outer);
        break;
    case COVERED:
        concealed ? XMapRaised(other, scene.cover) : XUnmapWindow(other, scene.cover);
        break;
    case PARTLY_COVERED:
        concealed ? XMapRaised(other, scene.corner) : XUnmapWindow(other, scene.corner);
        break;
    }
    XSync(other, False);
}

// A window's timers are held while it was shown and no one can see it, and
// due again once it can be seen.
TEST_F(Win32Subset, TimersOfAWindowNoOneCanSeeAreHeld)
{
    const struct {
        const char* name;
        bool shown;
        int width;
        Concealment how;
        bool held;
    } cases[] = {
        {"shown, in view", true, 120, IN_VIEW, false},
        {"never shown", false, 120, HOST_UNMAPPED, false},
        {"of no size", true, 0, NO_SIZE, true},
        {"host unmapped", true, 120, HOST_UNMAPPED, true},
        {"host's parent unmapped", true, 120, HOSTS_PARENT_UNMAPPED, true},
        {"covered by another client's window", true, 120, COVERED, true},
        {"partly covered", true, 120, PARTLY_COVERED, false},
    };
    Display* other = OtherClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.outer = OtherClientWindow(200, 200);
        scene.host = XCreateSimpleWindow(other, scene.outer, 10, 10, 120, 80, 0, 0, 0);
        XMapWindow(other, scene.host);
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        scene.cover = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 300, 300, 0,
                                    CopyFromParent, InputOutput, CopyFromParent,
                                    CWOverrideRedirect, &attributes);
        scene.corner = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 40, 40, 0,
                                     CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect, &attributes);
        XSync(other, False);
        HWND hwnd = Create(WS_CHILD | (c.shown ? WS_VISIBLE : 0), c.width, 80, Handle(scene.host));
        ASSERT_NE(hwnd, nullptr);
        SetTimer(hwnd, 1, 600000, nullptr);
        DrainQueue();
        EXPECT_EQ(UserTimerTimeoutMs() == -1, c.how == NO_SIZE && c.held) << "before";
        Conceal(scene, c.how, hwnd, true);
        DrainQueue();
        EXPECT_EQ(UserTimerTimeoutMs() == -1, c.held) << "concealed";
        Conceal(scene, c.how, hwnd, false);
        DrainQueue();
        EXPECT_GT(UserTimerTimeoutMs(), 0) << "seen again";
        DestroyWindow(hwnd);
        XDestroyWindow(other, scene.cover);
        XDestroyWindow(other, scene.corner);
        XDestroyWindow(other, scene.outer);
        XSync(other, False);
    }
}

// What the knot's pictures were made with, wherever the server has it: a
// double-buffered visual with exactly 16 depth bits, at the screen's depth.
TEST_F(Win32Subset, WindowsGetTheFewestDepthBitsOfSixteenOrMoreDoubleBuffered)
{
    HWND hwnd = Create(WS_POPUP, 10, 10);
    ASSERT_NE(hwnd, nullptr);
    Display* other = OtherClient();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(other, X11Window(hwnd), &attributes));
    XVisualInfo pattern = {};
    pattern.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(other, VisualIDMask, &pattern, &count);
    ASSERT_EQ(count, 1);
    int doubleBuffer = 0, depthBits = 0;
    glXGetConfig(other, visual, GLX_DOUBLEBUFFER, &doubleBuffer);
    glXGetConfig(other, visual, GLX_DEPTH_SIZE, &depthBits);
    EXPECT_TRUE(doubleBuffer);
    EXPECT_EQ(depthBits, 16);
    EXPECT_EQ(visual->depth, DefaultDepth(other, DefaultScreen(other)));
    XFree(visual);
    DestroyWindow(hwnd);
}

// A program that examines no result of its GL set-up is stopped by the first
// failure: one line says what was missing, every window gets its WM_DESTROY,
// and the loop ends in failure (GetMessage's -1, which the library turns
// into its own -1) whatever quit code the windows post on the way.
// Then the failure is spent, and the next loop ends as the program says.
TEST_F(Win32Subset, AFailedGlSetUpEndsTheLoopWithMinusOneAfterOneLine)
{
    QuitOnDestroy = true;
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 64, 64);
    ASSERT_NE(hwnd, nullptr);
    HDC dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR deep = {};
    deep.nSize = sizeof deep;
    deep.nVersion = 1;
    deep.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    deep.cColorBits = 24;
    deep.cDepthBits = 32;

    testing::internal::CaptureStderr();
    int format = ChoosePixelFormat(dc, &deep);
    BOOL set = SetPixelFormat(dc, format, &deep);
    HGLRC context = wglCreateContext(dc);
    wglMakeCurrent(dc, context);  // with no context: a release, which succeeds
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(format, 0);
    EXPECT_FALSE(set);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(said, "wirlo: no OpenGL pixel format with a 32-bit depth buffer: the windows' "
                    "visual has 16\n");

    MSG msg = {};
    BOOL got = TRUE;
    while (NextMessage(&msg, 20000, &got) && msg.message != WM_QUIT)
        DispatchMessage(&msg);
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(got, -1) << "the loop did not end in failure";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(ChildAliveAtDestroy.size(), 1u) << "WM_DESTROY";

    PostQuitMessage(0);
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 0u);
}

// Mesa's software GLX reads the answer of a failed geometry query; the
// process's XGetGeometry must make that answer a harmless 1 by 1, whoever
// calls it.
TEST(GeometryGuard, AFailedQueryAnswersOnePixel)
{
    using Call = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                            unsigned*, unsigned*);
    Call call = (Call)dlsym(RTLD_DEFAULT, "XGetGeometry");
    ASSERT_NE(call, nullptr);
    Window root = 1;
    int x = 7, y = 7;
    unsigned width = 0xDEAD, height = 0xBEEF, border = 7, depth = 7;
    X11BeginTrap();
    Status ok = call(X11Display(), VanishedWindow(), &root, &x, &y, &width, &height, &border,
                     &depth);
    X11EndTrap();
    EXPECT_FALSE(ok);
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(height, 1u);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    ok = call(X11Display(), DefaultRootWindow(X11Display()), &root, &x, &y, &width, &height,
              &border, &depth);
    EXPECT_TRUE(ok);
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
}

}  // namespace
