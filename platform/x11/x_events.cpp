#include "platform/x11/x_events.h"

#include "platform/user/message_queue.h"
#include "platform/user/window.h"
#include "platform/x11/desktop_window.h"
#include "platform/x11/dialog.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/input.h"
#include "platform/x11/native_records.h"
#include "platform/x11/native_window.h"
#include "platform/x11/own_window.h"
#include "platform/x11/screen.h"

#include <poll.h>


static HWND Ours(Window window)
{
    NativeRecord* r = X11FindNative(X11Handle(window));
    return r ? r->hwnd : nullptr;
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
    if (HWND hwnd = Ours(e.window)) {
        X11NotePointerSeen();
        PostMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(e.x, e.y));
    }
}

static void OnEnter(const XCrossingEvent& e)
{
    // The pointer came over the window, also when the window appeared under
    // it: the moment Windows asks the window for its cursor.
    if (HWND hwnd = Ours(e.window)) {
        X11NotePointerSeen();
        PostMessage(hwnd, WM_SETCURSOR, (WPARAM)hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
}

static bool FocusIsOurs()
{
    Window focus = None;
    int revert;
    XGetInputFocus(X11Display(), &focus, &revert);
    return X11FindNative(X11Handle(focus)) != nullptr;
}

static void OnFocusOut(const XFocusChangeEvent& e)
{
    // Our own grabs move the focus only nominally; and focus passing between
    // our own windows is no loss of activation. Under XWayland no client
    // takes the X focus from another: the compositor's window manager moves
    // it where the compositor has the keyboard, and puts it back there when
    // a client sets it, as we do for the full-screen window a moment after
    // it maps. The user's own input still reaches us through the grabs.
    if (e.mode == NotifyGrab || e.mode == NotifyUngrab || X11ServerIsXWayland() || FocusIsOurs())
        return;
    if (HWND hwnd = Ours(e.window)) {
        PostMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        PostMessage(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    }
}

static void OnConfigure(const XConfigureEvent& e)
{
    HWND hwnd = X11Handle(e.window);
    if (X11FindNative(hwnd))
        UserWindowResized(hwnd, e.width, e.height);
    else
        X11ReportHostSize(hwnd, e.width, e.height);
}

static void OnExpose(const XExposeEvent& e)
{
    if (e.count == 0)
        UserWindowExposed(X11Handle(e.window));
}

static void OnVisibility(const XVisibilityEvent& e)
{
    // X reports visibility only for a window that is viewable: whatever the
    // last look at the map states said, this one can be shown again.
    UserWindowViewable(X11Handle(e.window), true);
    UserWindowObscured(X11Handle(e.window), e.state == VisibilityFullyObscured);
}

static void OnDestroy(const XDestroyWindowEvent& e)
{
    // Ours destroyed by someone else, or the host of a preview: either way
    // our windows get their WM_DESTROY, and the last one ends the loop.
    HWND hwnd = X11Handle(e.window);
    UserWindowGone(hwnd);
    X11ForgetNative(hwnd);
}

// A Map, Unmap or Reparent notice says only that the map states or the
// ancestors of our windows may have changed, and asking the server costs
// round trips: one look after a batch of events serves all of its notices,
// so a host that floods them costs a look per batch, not per notice.
static bool MapStatesStale, AncestorsStale;

static void LookAfterBatch()
{
    if (AncestorsStale)
        X11WatchHosts();
    if (MapStatesStale)
        X11CheckMapStates();
    AncestorsStale = MapStatesStale = false;
}

void X11TranslateEvent(const XEvent& event)
{
    X11ScreenEvent(event);
    if (X11OwnWindowEvent(event) || X11DesktopWindowEvent(event) || X11DialogEvent(event))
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
        MapStatesStale = true;
        break;
    case ReparentNotify:
        // A window manager framing a host's top-level puts new ancestors
        // above it, which may be unmapped in its place.
        AncestorsStale = MapStatesStale = true;
        break;
    case VisibilityNotify:
        OnVisibility(event.xvisibility);
        break;
    default:
        break;
    }
}

bool X11ProcessEvents()
{
    Display* display = X11Display();
    // A batch is what has arrived by now. The look after it may read more
    // events into Xlib's queue: those are the next batch, which the caller
    // asks for before it waits.
    int pending = XPending(display);
    for (int i = 0; i < pending; ++i) {
        XEvent event;
        XNextEvent(display, &event);
        X11TranslateEvent(event);
    }
    LookAfterBatch();
    return pending > 0;
}

void X11WaitForEvents(int timeoutMs, int signalFd)
{
    Display* display = X11Display();
    // Events that Xlib has already read off the connection (in a reply's
    // round trip, or while flushing) would never wake the poll below, and
    // a window whose frames are held waits without a timeout.
    if (XEventsQueued(display, QueuedAfterFlush) > 0)
        return;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {signalFd, POLLIN, 0}};
    poll(fds, signalFd >= 0 ? 2 : 1, timeoutMs);
}
