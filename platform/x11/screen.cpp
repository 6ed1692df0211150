#include "platform/x11/screen.h"

#include "platform/user/window.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/native_records.h"
#include "platform/x11/native_window.h"

// The root's size as the server last told it. Xlib's DisplayWidth and
// DisplayHeight keep the size the screen had when the connection was made,
// whatever RandR has done to it since.
static bool Watching;
static int ScreenWidth, ScreenHeight;

// From the first look at its size on, the root's new sizes come as events.
static void WatchScreen()
{
    if (Watching)
        return;
    Watching = true;
    Display* display = X11Display();
    Window root = DefaultRootWindow(display);
    ScreenWidth = DisplayWidth(display, DefaultScreen(display));
    ScreenHeight = DisplayHeight(display, DefaultScreen(display));
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, root, &attributes))
        XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
    // Read after selecting: a change in between still comes as an event.
    Window r;
    int x, y;
    unsigned width, height, border, depth;
    if (XGetGeometry(display, root, &r, &x, &y, &width, &height, &border, &depth)) {
        ScreenWidth = (int)width;
        ScreenHeight = (int)height;
    }
}

void X11ScreenSize(int* width, int* height)
{
    WatchScreen();
    *width = ScreenWidth;
    *height = ScreenHeight;
}

void X11LimitToScreen(int* width, int* height)
{
    int screenWidth, screenHeight;
    X11ScreenSize(&screenWidth, &screenHeight);
    if (*width > screenWidth)
        *width = screenWidth;
    if (*height > screenHeight)
        *height = screenHeight;
}

// A host larger than the old screen was followed only as far as that
// screen's size; it may show more of itself now.
static void FollowHostsAgain()
{
    Display* display = X11Display();
    for (const NativeRecord& r : X11NativeWindows) {
        if (!X11FirstInItsHost(r))
            continue;
        XWindowAttributes host;
        X11BeginTrap();
        Status ok = XGetWindowAttributes(display, X11Window(r.host), &host);
        if (X11EndTrap() == 0 && ok)
            X11ReportHostSize(r.host, host.width, host.height);
    }
}

void X11ScreenEvent(const XEvent& event)
{
    Display* display = X11Display();
    if (!Watching || event.type != ConfigureNotify ||
        event.xconfigure.window != DefaultRootWindow(display))
        return;
    const XConfigureEvent& e = event.xconfigure;
    if (e.width == ScreenWidth && e.height == ScreenHeight)
        return;
    ScreenWidth = e.width;
    ScreenHeight = e.height;
    UserDisplayChanged(DefaultDepth(display, DefaultScreen(display)), e.width, e.height);
    FollowHostsAgain();
}

// The X screen spans every monitor, so it is the virtual screen.
int X11GetSystemMetrics(int index)
{
    int width, height;
    X11ScreenSize(&width, &height);
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return height;
    default:
        return 0;
    }
}

// Another client's window may be gone by now.
BOOL X11ClientToScreen(HWND hwnd, POINT* point)
{
    Display* display = X11Display();
    Window child;
    int x = 0, y = 0;
    X11BeginTrap();
    bool translated = XTranslateCoordinates(display, X11Window(hwnd),
                                            RootWindow(display, DefaultScreen(display)),
                                            point->x, point->y, &x, &y, &child);
    if (X11EndTrap() != 0 || !translated)
        return FALSE;
    point->x = x, point->y = y;
    return TRUE;
}
