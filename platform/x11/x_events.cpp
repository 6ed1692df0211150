#include "platform/x11/x_events.h"
#include "platform/x11/daemon_host.h"
#include "platform/x11/error_trap.h"
#include "platform/user/window.h"

constexpr int HTCLIENT = 1;
constexpr int WHEEL_DELTA = 120;

static HWND Ours(Window window)
{
    WindowRecord* r = X11FindWindow(X11Handle(window));
    return r && !r->destroying ? X11Handle(window) : nullptr;
}

static void OnKeyPress(const XKeyEvent& e)
{
    // Keys are grabbed to the focus window, the saver window. wParam is the
    // X key code: what a key press means here does not depend on which key.
    if (HWND hwnd = Ours(e.window))
        PostMessage(hwnd, WM_KEYDOWN, e.keycode, 1);
}

static void OnButtonPress(const XButtonEvent& e)
{
    HWND hwnd = Ours(e.window);
    LPARAM where = MAKELPARAM(e.x, e.y);
    if (!hwnd)
        return;
    switch (e.button) {
    case Button1:
        PostMessage(hwnd, WM_LBUTTONDOWN, 0, where);
        break;
    case Button2:
        PostMessage(hwnd, WM_MBUTTONDOWN, 0, where);
        break;
    case Button3:
        PostMessage(hwnd, WM_RBUTTONDOWN, 0, where);
        break;
    case Button4:
    case Button5:
        // The wheel: X reports each notch as a press of button 4 or 5.
        PostMessage(hwnd, WM_MOUSEWHEEL,
                    MAKELPARAM(0, e.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA),
                    MAKELPARAM(e.x_root, e.y_root));
        break;
    default:
        break;
    }
}

static void OnMotion(const XMotionEvent& e)
{
    if (HWND hwnd = Ours(e.window))
        PostMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(e.x, e.y));
}

static void OnEnter(const XCrossingEvent& e)
{
    // The pointer came over the window, also when the window appeared under
    // it: the moment Windows asks the window for its cursor.
    if (HWND hwnd = Ours(e.window))
        PostMessage(hwnd, WM_SETCURSOR, (WPARAM)hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

static bool FocusIsOurs()
{
    Window focus = None;
    int revert;
    XGetInputFocus(X11Display(), &focus, &revert);
    return X11FindWindow(X11Handle(focus)) != nullptr;
}

static void OnFocusOut(const XFocusChangeEvent& e)
{
    // Our own grabs move the focus only nominally; and focus passing between
    // our own windows is no loss of activation.
    if (e.mode == NotifyGrab || e.mode == NotifyUngrab || FocusIsOurs())
        return;
    if (HWND hwnd = Ours(e.window)) {
        PostMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        PostMessage(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    }
}

static void OnConfigure(const XConfigureEvent& e)
{
    WindowRecord* r = X11FindWindow(X11Handle(e.window));
    if (!r)
        X11FollowHost(e.window, e.width, e.height);
    if (!r || r->destroying || (r->width == e.width && r->height == e.height))
        return;
    r->width = e.width;
    r->height = e.height;
    PostMessage(X11Handle(e.window), WM_SIZE, 0, MAKELPARAM(e.width, e.height));
}

static void OnExpose(const XExposeEvent& e)
{
    WindowRecord* r = X11FindWindow(X11Handle(e.window));
    if (r && e.count == 0)
        r->needsPaint = true;
}

static void OnVisibility(const XVisibilityEvent& e)
{
    if (WindowRecord* r = X11FindWindow(X11Handle(e.window)))
        r->obscured = e.state == VisibilityFullyObscured;
}

// The outermost of our windows that went down with this one.
static WindowRecord* OutermostGone(WindowRecord* r)
{
    for (;;) {
        WindowRecord* parent = X11FindWindow(r->parent);
        if (!parent || parent->destroying || X11WindowExists(parent->xid))
            return r;
        r = parent;
    }
}

static void OnDestroy(const XDestroyWindowEvent& e)
{
    // Ours destroyed by someone else, or the host of a preview: either way
    // our windows get their WM_DESTROY, and the last one ends the loop.
    if (WindowRecord* r = X11FindWindow(X11Handle(e.window))) {
        if (!r->destroying)
            X11WindowGone(X11Handle(OutermostGone(r)->xid));
        return;
    }
    for (WindowRecord& r : Windows)
        if (r.xid != None && r.parent == X11Handle(e.window) && !r.destroying)
            X11WindowGone(X11Handle(r.xid));
}

void X11TranslateEvent(const XEvent& event)
{
    if (X11OwnWindowEvent(event))
        return;
    switch (event.type) {
    case KeyPress:
        OnKeyPress(event.xkey);
        break;
    case ButtonPress:
        OnButtonPress(event.xbutton);
        break;
    case MotionNotify:
        OnMotion(event.xmotion);
        break;
    case EnterNotify:
        OnEnter(event.xcrossing);
        break;
    case FocusOut:
        OnFocusOut(event.xfocus);
        break;
    case ConfigureNotify:
        OnConfigure(event.xconfigure);
        break;
    case Expose:
        OnExpose(event.xexpose);
        break;
    case DestroyNotify:
        OnDestroy(event.xdestroywindow);
        break;
    case MapNotify:
    case UnmapNotify:
        X11CheckMapStates();
        break;
    case ReparentNotify:
        // A window manager framing a host's top-level puts new ancestors
        // above it, which may be unmapped in its place.
        X11WatchHosts();
        X11CheckMapStates();
        break;
    case VisibilityNotify:
        OnVisibility(event.xvisibility);
        break;
    default:
        break;
    }
}
