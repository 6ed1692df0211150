#include "platform/x11/native_window.h"

#include "platform/user/window.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/glx.h"
#include "platform/x11/native_records.h"
#include "platform/x11/screen.h"
#include "platform/x11/window_icon.h"
#include "platform/x11/window_names.h"
#include "platform/x11/xwayland.h"

static const long OWN_EVENTS = StructureNotifyMask | ExposureMask | VisibilityChangeMask;
static const long INPUT_EVENTS = KeyPressMask | ButtonPressMask | PointerMotionMask |
                                 EnterWindowMask;

static long EventMask(bool foreignHosted, bool topLevel)
{
    // Inside another client's window the pointer and keys are the host's:
    // selecting them here would steal its clicks.
    if (foreignHosted)
        return OWN_EVENTS;
    return OWN_EVENTS | INPUT_EVENTS | (topLevel ? FocusChangeMask : 0);
}

// Whatever visual a host uses never matters to the view inside.
static Window CreateXWindow(Window parent, int x, int y, int width, int height, bool blackBackground,
                            bool overrideRedirect, long eventMask)
{
    Display* display = X11Display();
    XVisualInfo* visual = X11WindowVisual();
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, RootWindow(display, visual->screen),
                                          visual->visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    attributes.background_pixmap = None;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.event_mask = eventMask;
    unsigned long mask = CWColormap | CWBorderPixel | CWOverrideRedirect | CWEventMask |
                         (blackBackground ? CWBackPixel : CWBackPixmap);
    // X has no empty windows; the program still sees the size it asked for.
    unsigned xWidth = width > 0 ? (unsigned)width : 1;
    unsigned xHeight = height > 0 ? (unsigned)height : 1;
    X11BeginTrap();
    Window window = XCreateWindow(display, parent, x, y, xWidth, xHeight, 0, visual->depth,
                                  InputOutput, visual->visual, mask, &attributes);
    if (X11EndTrap() != 0)
        return None;
    return window;
}

static void AddStructureNotify(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes))
        XSelectInput(display, window, attributes.your_event_mask | StructureNotifyMask);
}

static Window ParentOf(Display* display, Window window)
{
    Window root, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return None;
    if (children)
        XFree(children);
    return parent == root ? None : parent;
}

// Only to learn when it goes away, changes size, and when it or an ancestor
// is unmapped (a settings dialog iconified, its preview pane hidden); input
// stays theirs.
void X11WatchHost(HWND host)
{
    Display* display = X11Display();
    X11BeginTrap();
    for (Window w = X11Window(host); w != None; w = ParentOf(display, w))
        AddStructureNotify(display, w);
    X11EndTrap();
}

// Each host once, however many of ours are inside it.
void X11WatchHosts()
{
    for (const NativeRecord& r : X11NativeWindows)
        if (X11FirstInItsHost(r))
            X11WatchHost(r.host);
}

void X11ReportHostSize(HWND host, int width, int height)
{
    X11LimitToScreen(&width, &height);
    UserWindowResized(host, width, height);
}

// The other client's window that a new window under parent is inside.
static HWND HostUnder(HWND parent)
{
    if (!parent)
        return nullptr;
    const NativeRecord* ours = X11FindNative(parent);
    return ours ? ours->host : parent;
}

HWND X11CreateWindow(const NativeWindowRequest& request)
{
    if (!X11WindowVisual() || !X11HasFreeNative())
        return nullptr;
    Window xParent = request.parent ? X11Window(request.parent) : DefaultRootWindow(X11Display());
    // A compositor hands the keyboard to an X window only through its window
    // manager: under XWayland a full-screen window is a managed one.
    bool compositorPlaced = request.topMost && X11ServerIsXWayland();
    Window xid = CreateXWindow(xParent, request.x, request.y, request.width, request.height,
                               request.blackBackground, request.topMost && !compositorPlaced,
                               EventMask(request.foreignHosted, !request.parent));
    if (xid == None)
        return nullptr;
    if (request.parent && !X11FindNative(request.parent))
        X11WatchHost(request.parent);
    X11SetWindowNames(xid, request.className, request.title);
    if (request.icon)
        X11SetWindowIcon(xid, request.icon);
    if (compositorPlaced)
        X11AskFullScreen(xid);
    X11AddNative(X11Handle(xid), HostUnder(request.parent));
    return X11Handle(xid);
}

void X11DestroyWindow(HWND hwnd)
{
    X11ForgetNative(hwnd);
    X11BeginTrap();
    XDestroyWindow(X11Display(), X11Window(hwnd));
    X11EndTrap();
}

void X11ShowWindow(HWND hwnd, bool topLevel)
{
    if (topLevel)
        XMapRaised(X11Display(), X11Window(hwnd));
    else
        XMapWindow(X11Display(), X11Window(hwnd));
}

// Asked of the server, not worked out from the events: whether a window is
// viewable depends on every ancestor, and an event names only the one that
// changed, which may be one we never heard of before a window manager framed
// the host.
void X11CheckMapStates()
{
    Display* display = X11Display();
    for (const NativeRecord& r : X11NativeWindows) {
        if (!r.hwnd)
            continue;
        XWindowAttributes attributes;
        X11BeginTrap();
        Status ok = XGetWindowAttributes(display, X11Window(r.hwnd), &attributes);
        if (X11EndTrap() != 0 || !ok)
            continue;
        UserWindowViewable(r.hwnd, attributes.map_state == IsViewable);
    }
}

bool X11NativeWindowExists(HWND hwnd)
{
    return X11WindowExists(X11Window(hwnd));
}

// A host is only ever seen through the screen, so our windows inside it
// need be no larger than the screen: a view of a giant host's size would
// have the GL library hold, and put to the server, a picture of that size
// (a gigabyte for 16384x16384, and more than the X protocol carries for
// 32767x32767), nearly all of it never seen.
BOOL X11ForeignClientRect(HWND hwnd, RECT* rect)
{
    XWindowAttributes attributes;
    X11BeginTrap();
    Status ok = XGetWindowAttributes(X11Display(), X11Window(hwnd), &attributes);
    if (X11EndTrap() != 0 || !ok)
        return FALSE;
    int width = attributes.width, height = attributes.height;
    X11LimitToScreen(&width, &height);
    rect->right = width;
    rect->bottom = height;
    return TRUE;
}

BOOL X11SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags)
{
    Display* display = X11Display();
    Window window = X11Window(hwnd);
    X11BeginTrap();
    if (!(flags & SWP_NOMOVE))
        XMoveWindow(display, window, x, y);
    if (!(flags & SWP_NOSIZE) && width > 0 && height > 0)
        XResizeWindow(display, window, (unsigned)width, (unsigned)height);
    if (after == HWND_TOPMOST)
        XRaiseWindow(display, window);
    return X11EndTrap() == 0 ? TRUE : FALSE;
}
