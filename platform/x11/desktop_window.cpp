// The desktop of -root run by hand. A child of the root drawn on directly
// is a top-level window like any other: a window manager frames it, titles
// it and gives it a close box. An override-redirect window is left alone by
// every manager, whatever it supports, which a desktop-type window is not
// (it is still managed and listed, and a manager without EWMH frames it).
// Being unmanaged, it is stacked by no one but us: it is lowered beneath
// all its siblings when mapped, and again whenever it is found above one.
#include "platform/x11/desktop_window.h"

#include "platform/x11/atoms.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

static Window DesktopWindow = None;

static void SetProperties(Display* display, Window window)
{
    XClassHint names = {const_cast<char*>("wirlo"), const_cast<char*>("Wirlo")};
    XSetClassHint(display, window, &names);
    XStoreName(display, window, "Wirlo");
    long pid = (long)getpid();
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_PID), XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char*)&pid, 1);
    // For compositors and pagers, which treat a desktop as such.
    Atom type = X11Atom(ATOM_NET_WM_WINDOW_TYPE_DESKTOP);
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_WINDOW_TYPE), XA_ATOM, 32,
                    PropModeReplace, (const unsigned char*)&type, 1);
}

Window X11CreateDesktopWindow()
{
    Display* display = X11Display();
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    XWindowAttributes rootAttributes;
    if (!XGetWindowAttributes(display, root, &rootAttributes))
        return None;
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    X11BeginTrap();
    // A new screen size reaches the root's StructureNotify selectors.
    XSelectInput(display, root, rootAttributes.your_event_mask | StructureNotifyMask);
    Window window = XCreateWindow(display, root, 0, 0, (unsigned)rootAttributes.width,
                                  (unsigned)rootAttributes.height, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                                  &attributes);
    if (X11EndTrap() != 0)
        return None;
    SetProperties(display, window);
    XLowerWindow(display, window);
    XMapWindow(display, window);
    DesktopWindow = window;
    return window;
}

bool X11DesktopWindowEvent(const XEvent& event)
{
    if (DesktopWindow == None || event.type != ConfigureNotify)
        return false;
    const XConfigureEvent& e = event.xconfigure;
    Display* display = X11Display();
    if (e.window == DefaultRootWindow(display)) {
        X11BeginTrap();
        XResizeWindow(display, DesktopWindow, (unsigned)e.width, (unsigned)e.height);
        X11EndTrap();
        return true;
    }
    // Another client restacked it: above names the sibling it now lies on,
    // None only at the bottom. Its size still goes to the saver inside.
    if (e.window == DesktopWindow && e.above != None) {
        X11BeginTrap();
        XLowerWindow(display, DesktopWindow);
        X11EndTrap();
    }
    return false;
}
