#include "platform/x11/glx.h"
#include "platform/x11/window_names.h"
#include "platform/user/message_queue.h"
#include "platform/x11/error_trap.h"
#include "platform/user/window.h"

#include <cstring>

WindowRecord Windows[MAX_WINDOWS];
volatile sig_atomic_t WindowCount;

static const long OWN_EVENTS = StructureNotifyMask | ExposureMask | VisibilityChangeMask;
static const long INPUT_EVENTS = KeyPressMask | ButtonPressMask | PointerMotionMask |
                                 EnterWindowMask;

WindowRecord* X11FindWindow(HWND hwnd)
{
    Window xid = X11Window(hwnd);
    if (xid == None)
        return nullptr;
    for (WindowRecord& r : Windows)
        if (r.xid == xid)
            return &r;
    return nullptr;
}

static WindowRecord* FreeRecord()
{
    for (WindowRecord& r : Windows)
        if (r.xid == None)
            return &r;
    return nullptr;
}

static long EventMask(bool foreignHosted, bool topLevel)
{
    // Inside another client's window the pointer and keys are the host's:
    // selecting them here would steal its clicks.
    if (foreignHosted)
        return OWN_EVENTS;
    return OWN_EVENTS | INPUT_EVENTS | (topLevel ? FocusChangeMask : 0);
}

// Every window gets the GL visual and a colormap of its own, so whatever
// visual a host uses never matters to the view inside.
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

// Only to learn when it goes away, and when it or an ancestor is unmapped
// (a settings dialog iconified, its preview pane hidden); input stays theirs.
static void WatchHost(HWND host)
{
    Display* display = X11Display();
    X11BeginTrap();
    for (Window w = X11Window(host); w != None; w = ParentOf(display, w))
        AddStructureNotify(display, w);
    X11EndTrap();
}

void X11WatchHosts()
{
    for (WindowRecord& r : Windows)
        if (r.xid != None && r.parent && !X11FindWindow(r.parent))
            WatchHost(r.parent);
}

bool X11WindowUnseen(HWND hwnd)
{
    WindowRecord* r = X11FindWindow(hwnd);
    return r && r->shown && (!r->viewable || r->obscured || r->width <= 0 || r->height <= 0);
}

// Asked of the server, not worked out from the events: whether a window is
// viewable depends on every ancestor, and an event names only the one that
// changed, which may be one we never heard of before a window manager framed
// the host.
void X11CheckMapStates()
{
    Display* display = X11Display();
    for (WindowRecord& r : Windows) {
        if (r.xid == None || r.destroying || r.xGone)
            continue;
        XWindowAttributes attributes;
        X11BeginTrap();
        Status ok = XGetWindowAttributes(display, r.xid, &attributes);
        if (X11EndTrap() != 0 || !ok)
            continue;
        bool viewable = attributes.map_state == IsViewable;
        // Coming into view the server reports its visibility afresh; until
        // then it is not taken to be covered.
        if (viewable && !r.viewable)
            r.obscured = false;
        r.viewable = viewable;
    }
}

static void ShowNewWindow(WindowRecord* r, bool topMost)
{
    Display* display = X11Display();
    r->shown = true;
    if (r->parent) {
        XMapWindow(display, r->xid);
        return;
    }
    XMapRaised(display, r->xid);
    if (topMost)
        X11TakeInput(r->xid);
}

// The X window and its record, named and watched, before any message.
static HWND MakeWindow(WindowRecord* r, const ClassRecord* windowClass, DWORD exStyle,
                       LPCSTR title, DWORD style, int x, int y, int width, int height,
                       HWND parent)
{
    WindowRecord* parentRecord = parent ? X11FindWindow(parent) : nullptr;
    bool foreignHosted = parent && (!parentRecord || parentRecord->foreignHosted);
    bool topMost = !parent && (exStyle & WS_EX_TOPMOST);
    Window xParent = parent ? X11Window(parent) : DefaultRootWindow(X11Display());
    Window xid = CreateXWindow(xParent, x, y, width, height, windowClass->blackBackground, topMost,
                               EventMask(foreignHosted, !parent));
    if (xid == None)
        return nullptr;
    *r = WindowRecord{};
    r->xid = xid;
    r->windowClass = windowClass;
    r->parent = parent;
    r->style = style;
    r->width = width;
    r->height = height;
    r->foreignHosted = foreignHosted;
    ++WindowCount;
    if (parent && !parentRecord)
        WatchHost(parent);
    X11SetWindowNames(xid, windowClass->name, title ? title : "");
    if (!parent)
        X11SetWindowIcon(xid, windowClass->icon);
    return X11Handle(xid);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU, HINSTANCE, void*)
{
    const ClassRecord* windowClass = X11FindClass(className);
    WindowRecord* r = FreeRecord();
    if (!windowClass || !r || !X11WindowVisual())
        return nullptr;
    if (!(style & WS_CHILD))
        parent = nullptr;
    HWND hwnd = MakeWindow(r, windowClass, exStyle, title, style, x, y, width, height, parent);
    if (!hwnd)
        return nullptr;
    if (windowClass->proc(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (X11FindWindow(hwnd) != r || r->destroying)
        return nullptr;
    if (style & WS_VISIBLE) {
        windowClass->proc(hwnd, WM_SIZE, 0, MAKELPARAM(width, height));
        ShowNewWindow(r, !parent && (exStyle & WS_EX_TOPMOST));
    }
    return hwnd;
}

// WM_DESTROY goes to the window first, then to its children, so each may
// assume its children still exist.
static void SendDestroy(WindowRecord* r)
{
    r->destroying = true;
    HWND hwnd = X11Handle(r->xid);
    r->windowClass->proc(hwnd, WM_DESTROY, 0, 0);
    for (WindowRecord& c : Windows)
        if (c.xid != None && c.parent == hwnd && !c.destroying)
            SendDestroy(&c);
}

static void FreeTree(HWND hwnd)
{
    for (WindowRecord& c : Windows)
        if (c.xid != None && c.parent == hwnd)
            FreeTree(X11Handle(c.xid));
    WindowRecord* r = X11FindWindow(hwnd);
    if (!r)
        return;
    if (r->ownsInput)
        X11ReleaseInput();
    X11KillWindowTimers(hwnd);
    X11ForgetMessages(hwnd);
    *r = WindowRecord{};
    --WindowCount;
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord* r = X11FindWindow(hwnd);
    if (!r || r->destroying)
        return FALSE;
    SendDestroy(r);
    if (!r->xGone) {
        X11BeginTrap();
        XDestroyWindow(X11Display(), r->xid);
        X11EndTrap();
    }
    FreeTree(hwnd);
    return TRUE;
}

static void MarkGone(HWND hwnd)
{
    for (WindowRecord& c : Windows)
        if (c.xid != None && c.parent == hwnd)
            MarkGone(X11Handle(c.xid));
    if (WindowRecord* r = X11FindWindow(hwnd))
        r->xGone = true;
}

void X11WindowGone(HWND hwnd)
{
    MarkGone(hwnd);
    DestroyWindow(hwnd);
}

void X11DestroyAllWindows()
{
    for (WindowRecord& r : Windows)
        if (r.xid != None && !r.destroying && !X11FindWindow(r.parent))
            DestroyWindow(X11Handle(r.xid));
}

BOOL IsWindow(HWND hwnd)
{
    if (X11FindWindow(hwnd))
        return TRUE;
    return X11WindowExists(X11Window(hwnd)) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    *rect = RECT{};
    if (WindowRecord* r = X11FindWindow(hwnd)) {
        rect->right = r->width;
        rect->bottom = r->height;
        return TRUE;
    }
    XWindowAttributes attributes;
    X11BeginTrap();
    Status ok = XGetWindowAttributes(X11Display(), X11Window(hwnd), &attributes);
    if (X11EndTrap() != 0 || !ok)
        return FALSE;
    rect->right = attributes.width;
    rect->bottom = attributes.height;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags)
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
