// The X11 driver's promises about waking and about errors, inside the test
// process against a private Xvfb: the wait never sleeps on events Xlib has
// already read, a window X reports the visibility of is viewable, and an X
// error is printed only where it is no vanished window's and no trap's.
#include "tests/support/in_process_server.h"

#include "platform/user/timers.h"
#include "platform/user/window.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/native_window.h"
#include "platform/x11/x_events.h"

// The request codes of <X11/Xproto.h>, whose BOOL is not the Win32 subset's:
// its own under another name.
#define BOOL XprotoBOOL
#include <X11/Xproto.h>
#undef BOOL

#include <atomic>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND CreatePlain(DWORD style, int width, int height)
{
    static ATOM registered = [] {
        WNDCLASS plain = {};
        plain.lpfnWndProc = PlainProc;
        plain.lpszClassName = "Plain";
        return RegisterClass(&plain);
    }();
    EXPECT_NE(registered, 0);
    return CreateWindowEx(0, "Plain", "plain", style, 0, 0, width, height, nullptr, nullptr,
                          nullptr, nullptr);
}

// Takes every message there is, then stops at the first quiet moment.
void Drain()
{
    MSG msg;
    while (NextMessage(&msg, 50))
        if (msg.message != WM_QUIT)
            DispatchMessage(&msg);
}

// Makes the wait's signal descriptor readable if the wait has not returned
// within the limit, so that a wait that sleeps on for ever ends the test as
// a failure instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(int limitMs)
    {
        EXPECT_EQ(pipe(wake_), 0);
        EXPECT_EQ(pipe(cancel_), 0);
        thread_ = std::thread([this, limitMs] {
            pollfd cancelled = {cancel_[0], POLLIN, 0};
            if (poll(&cancelled, 1, limitMs) == 0) {
                fired_ = true;
                EXPECT_EQ(write(wake_[1], "!", 1), 1);
            }
        });
    }

    ~Watchdog()
    {
        Stop();
        for (int fd : {wake_[0], wake_[1], cancel_[0], cancel_[1]})
            close(fd);
    }

    int Fd() const { return wake_[0]; }

    // Whether the limit passed before the wait returned.
    bool Stop()
    {
        if (thread_.joinable()) {
            EXPECT_EQ(write(cancel_[1], "x", 1), 1);
            thread_.join();
        }
        return fired_;
    }

private:
    int wake_[2] = {-1, -1}, cancel_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> fired_{false};
};

constexpr int WAIT_LIMIT_MS = 5000;

// Until our connection's socket has something to read.
bool SocketReadable()
{
    pollfd fd = {ConnectionNumber(X11Display()), POLLIN, 0};
    return poll(&fd, 1, 20000) == 1;
}

// Each of these reads whatever the server has sent off the connection into
// Xlib's queue, as calls anywhere in the driver may between the loop's last
// look at that queue and its wait. An event read there must not be slept on
// (the poll would not see it: it is no longer on the socket), or a window
// whose frames are held, with no timer to end the wait, stops for good.
TEST(X11Wakeup, TheWaitNeverSleepsOnEventsXlibHasRead)
{
    Display* display = X11Display();
    Window root = DefaultRootWindow(display);
    const struct {
        const char* name;
        std::function<void()> read;
    } readers[] = {
        {"XSync", [display] { XSync(display, False); }},
        {"an error trap", [] {
             X11BeginTrap();
             X11EndTrap();
         }},
        {"XPending", [display] {
             ASSERT_TRUE(SocketReadable());
             EXPECT_GT(XPending(display), 0);
         }},
        {"XEventsQueued", [display] {
             ASSERT_TRUE(SocketReadable());
             EXPECT_GT(XEventsQueued(display, QueuedAfterReading), 0);
         }},
        {"XGetWindowAttributes", [display, root] {
             XWindowAttributes attributes;
             XGetWindowAttributes(display, root, &attributes);
         }},
        {"XQueryTree", [display, root] {
             Window parent, rootReturn, *children = nullptr;
             unsigned count = 0;
             if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) && children)
                 XFree(children);
         }},
        {"a look at whether a window exists", [root] { X11WindowExists(root); }},
        {"a look at the map states", [] { X11CheckMapStates(); }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        HWND hwnd = CreatePlain(WS_POPUP, 40, 40);
        ASSERT_NE(hwnd, nullptr);
        Drain();
        // Another client maps our window: the MapNotify is ours to read.
        XMapWindow(OtherClient(), X11Window(hwnd));
        XSync(OtherClient(), False);
        r.read();
        ASSERT_GT(XEventsQueued(display, QueuedAlready), 0) << "the event is not in Xlib's queue";
        Watchdog watchdog(WAIT_LIMIT_MS);
        X11WaitForEvents(-1, watchdog.Fd());
        EXPECT_FALSE(watchdog.Stop()) << "the wait slept on an event Xlib had read";
        DestroyWindow(hwnd);
        Drain();
    }
}

// A request still in Xlib's buffer may be the one the server's answer waits
// on: the wait sends it before it sleeps.
TEST(X11Wakeup, TheWaitSendsWhatIsBufferedFirst)
{
    HWND hwnd = CreatePlain(WS_POPUP, 40, 40);
    ASSERT_NE(hwnd, nullptr);
    Drain();
    Display* display = X11Display();
    XMapWindow(display, X11Window(hwnd));
    ASSERT_EQ(XEventsQueued(display, QueuedAlready), 0);
    Watchdog watchdog(WAIT_LIMIT_MS);
    X11WaitForEvents(-1, watchdog.Fd());
    EXPECT_FALSE(watchdog.Stop()) << "the map request stayed in the buffer";
    DestroyWindow(hwnd);
    Drain();
}

// A window shown, with a timer, that the last look at the map states took to
// be unmapped (a look made before a quick unmap and map, or before a window
// manager framed its host). X reports visibility only for a viewable window:
// once another client's window has covered and uncovered it, it is seen, and
// its frames must come again.
TEST(X11Wakeup, AWindowXReportsTheVisibilityOfIsViewable)
{
    Display* other = OtherClient();
    HWND hwnd = CreatePlain(WS_POPUP | WS_VISIBLE, 120, 80);
    ASSERT_NE(hwnd, nullptr);
    Drain();
    SetTimer(hwnd, 1, 10, nullptr);
    ASSERT_GE(UserTimerTimeoutMs(), 0) << "a window in view is held";
    UserWindowViewable(hwnd, false);
    ASSERT_EQ(UserTimerTimeoutMs(), -1) << "a window taken to be unmapped is not held";

    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    Window cover = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 300, 300, 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                 &attributes);
    XMapRaised(other, cover);
    XSync(other, False);
    XUnmapWindow(other, cover);
    XSync(other, False);
    // Both visibility changes are in our connection before this round trip's
    // reply, and translated here.
    XSync(X11Display(), False);
    X11ProcessEvents();
    EXPECT_GE(UserTimerTimeoutMs(), 0) << "the window is still taken to be unmapped";
    EXPECT_TRUE(PumpUntil(hwnd, WM_TIMER, WAIT_LIMIT_MS)) << "no frame came";
    KillTimer(hwnd, 1);
    DestroyWindow(hwnd);
    XDestroyWindow(other, cover);
    XSync(other, False);
    Drain();
}

// A vanished window's error needs no word; any other is a fault of ours and
// is printed, in one line, naming the request; inside a trap, however deep,
// the caller gets the first error instead, and nothing is printed. After a
// trap, errors are printed again.
TEST(X11Errors, OnlyErrorsOfOursOutsideATrapArePrinted)
{
    Display* display = X11Display();
    Window gone = XCreateSimpleWindow(OtherClient(), DefaultRootWindow(OtherClient()), 0, 0, 5,
                                      5, 0, 0, 0);
    XDestroyWindow(OtherClient(), gone);
    XSync(OtherClient(), False);
    const Pixmap NO_PIXMAP = 0x1FFFFFF0;
    const std::string PRINTED = "wirlo: X error: BadPixmap (invalid Pixmap parameter) (request " +
                                std::to_string(X_FreePixmap) + ".0)\n";
    const struct {
        const char* name;
        bool trapped;
        std::function<void()> fail;
        std::string printed;  // "" for nothing
        int trappedError;
    } cases[] = {
        {"a pixmap that never was, trapped", true, [&] { XFreePixmap(display, NO_PIXMAP); }, "",
         BadPixmap},
        {"a pixmap that never was", false, [&] { XFreePixmap(display, NO_PIXMAP); }, PRINTED, 0},
        {"a vanished window, trapped", true, [&] { XMapWindow(display, gone); }, "", BadWindow},
        {"a vanished window", false, [&] { XMapWindow(display, gone); }, "", 0},
        {"a pixmap that never was, after an inner trap ended", true,
         [&] {
             // A trap of its own inside this one, which ends first.
             EXPECT_TRUE(X11WindowExists(DefaultRootWindow(display)));
             XFreePixmap(display, NO_PIXMAP);
         },
         "", BadPixmap},
        {"a pixmap that never was, after a nested trap", false,
         [&] { XFreePixmap(display, NO_PIXMAP); }, PRINTED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XSync(display, False);
        testing::internal::CaptureStderr();
        if (c.trapped)
            X11BeginTrap();
        c.fail();
        int error = c.trapped ? X11EndTrap() : 0;
        XSync(display, False);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
        EXPECT_EQ(error, c.trappedError);
    }
}

}  // namespace
