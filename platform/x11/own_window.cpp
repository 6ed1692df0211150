// -window: what an X screen-saver hack does when a user runs it by hand. The
// window is a host like any daemon's, made by us; the saver draws inside it
// as a preview, so input there ends nothing, except what ends a hack's own
// window: the window manager's close request, and q or Escape.
#include "platform/x11/own_window.h"

#include "platform/scrnsave_ids.h"
#include "platform/user/driver_services.h"
#include "platform/user/own_window.h"
#include "platform/x11/atoms.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/window_icon.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstring>
#include <unistd.h>

// None means there is no such window, so X11OwnWindowEvent lets everything pass. It is set only
// once creation has succeeded, and cleared as soon as the window is destroyed.
static Window OwnWindow = None;

static void SetHints(Display* display, Window window)
{
    // Each of these allocations may return null when memory runs out. That hint is then left out,
    // and the window still gets the others.
    XSizeHints* size = XAllocSizeHints();
    XWMHints* wm = XAllocWMHints();
    XClassHint* names = XAllocClassHint();
    if (size) {
        size->flags = PSize | PMinSize;
        size->width = size->height = USER_OWN_WINDOW_SIZE;
        size->min_width = size->min_height = USER_OWN_WINDOW_MIN_SIZE;
    }
    if (wm) {
        wm->flags = InputHint | StateHint;
        wm->input = True;
        wm->initial_state = NormalState;
    }
    if (names) {
        names->res_name = const_cast<char*>("wirlo");
        names->res_class = const_cast<char*>("Wirlo");
    }
    // The null names leave the title alone, which XStoreName has set already. This call also sets
    // WM_CLIENT_MACHINE, which _NET_WM_PID needs beside it to mean anything to a window manager.
    XSetWMProperties(display, window, nullptr, nullptr, nullptr, 0, size, wm, names);
    XFree(size);
    XFree(wm);
    XFree(names);
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_NAME), X11Atom(ATOM_UTF8_STRING), 8,
                    PropModeReplace, (const unsigned char*)USER_OWN_WINDOW_TITLE,
                    (int)std::strlen(USER_OWN_WINDOW_TITLE));
    // Xlib reads format 32 data as an array of long, even where long has 64 bits. Passing the
    // address of a pid_t there would make it read past the end.
    long pid = (long)getpid();
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_PID), XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char*)&pid, 1);
    // With this protocol announced, the window manager asks by ClientMessage. Without it, a close
    // would typically cut the whole X connection.
    Atom deleteWindow = X11Atom(ATOM_WM_DELETE_WINDOW);
    XSetWMProtocols(display, window, &deleteWindow, 1);
}

Window X11CreateOwnWindow()
{
    Display* display = X11Display();
    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = KeyPressMask | StructureNotifyMask;
    X11BeginTrap();
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                                  USER_OWN_WINDOW_SIZE, USER_OWN_WINDOW_SIZE, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                                  &attributes);
    // XCreateWindow returns an id without waiting for the server, so a refusal shows only as an
    // error caught by the trap, never in the id.
    if (X11EndTrap() != 0)
        return None;
    XStoreName(display, window, USER_OWN_WINDOW_TITLE);
    X11SetWindowIcon(window, USER_SERVICES.moduleIcon(ID_APP));
    SetHints(display, window);
    // Mapped last, because window managers read the title, hints and protocols when the window is
    // mapped.
    XMapWindow(display, window);
    OwnWindow = window;
    return window;
}

static void CloseOwnWindow()
{
    // Its DestroyNotify ends the saver as a vanished host's does.
    X11BeginTrap();
    XDestroyWindow(X11Display(), OwnWindow);
    X11EndTrap();
    // Cleared at once, so that a second q or close request already in the queue finds no window to
    // destroy again.
    OwnWindow = None;
}

static bool IsCloseKey(XKeyEvent e)
{
    char text[4] = {};
    KeySym key = NoSymbol;
    // The keysym comes with the modifiers applied, so q with Shift arrives as Q. The event is a
    // copy because XLookupString takes a pointer that is not const.
    XLookupString(&e, text, sizeof text, &key, nullptr);
    return UserClosesOwnWindow((uint32_t)key);
}

bool X11OwnWindowEvent(const XEvent& event)
{
    if (OwnWindow == None || event.xany.window != OwnWindow)
        return false;
    switch (event.type) {
    case ClientMessage:
        if (X11IsCloseRequest(event.xclient))
            CloseOwnWindow();
        return true;
    case KeyPress:
        if (IsCloseKey(event.xkey))
            CloseOwnWindow();
        return true;
    default:
        // Resizes and the DestroyNotify go on to X11TranslateEvent, which treats this window as it
        // does any host.
        return false;
    }
}
