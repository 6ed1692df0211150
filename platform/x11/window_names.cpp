#include "platform/x11/window_names.h"

#include "platform/user/icon_image.h"
#include "platform/x11/atoms.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cstring>
#include <strings.h>

void X11SetWindowNames(Window window, const char* className, const char* title)
{
    Display* display = X11Display();
    XStoreName(display, window, title);
    XChangeProperty(display, window, X11Atom(ATOM_WIRLO_CLASS), XA_STRING, 8, PropModeReplace,
                    (const unsigned char*)className, (int)std::strlen(className));
}

void X11SetWindowIcon(Window window, const void* icon)
{
    const IconImage* image = (const IconImage*)icon;
    constexpr int MAX_ICON_PIXELS = 64 * 64;
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->width * image->height > MAX_ICON_PIXELS)
        return;
    // Format-32 properties travel as longs, whatever their width.
    static long data[2 + MAX_ICON_PIXELS];
    int count = image->width * image->height;
    data[0] = image->width;
    data[1] = image->height;
    for (int i = 0; i < count; ++i)
        data[2 + i] = (long)image->argb[i];
    Display* display = X11Display();
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_ICON), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char*)data, 2 + count);
}

static bool HasClass(Display* display, Window window, const char* className)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window, X11Atom(ATOM_WIRLO_CLASS), 0, 16, False, XA_STRING, &type, &format,
                           &count, &after, &value) != Success || !value)
        return false;
    bool same = format == 8 && strcasecmp((const char*)value, className) == 0;
    XFree(value);
    return same;
}

static bool HasTitle(Display* display, Window window, const char* title)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return false;
    bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

static bool Matches(Display* display, Window window, LPCSTR className, LPCSTR title)
{
    return (!className || HasClass(display, window, className)) &&
           (!title || HasTitle(display, window, title));
}

// Top-level windows of every client, ours included: a second instance must
// find the first.
HWND X11FindWindow(LPCSTR className, LPCSTR title)
{
    Display* display = X11Display();
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    X11BeginTrap();
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = count; i-- > 0 && found == None;)
            if (Matches(display, children[i], className, title))
                found = children[i];
        if (children)
            XFree(children);
    }
    X11EndTrap();
    return X11Handle(found);
}

BOOL X11SetForegroundWindow(HWND hwnd)
{
    Display* display = X11Display();
    X11BeginTrap();
    XRaiseWindow(display, X11Window(hwnd));
    XSetInputFocus(display, X11Window(hwnd), RevertToParent, CurrentTime);
    return X11EndTrap() == 0 ? TRUE : FALSE;
}

HWND X11GetForegroundWindow()
{
    Window focus = None;
    int revert;
    XGetInputFocus(X11Display(), &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return nullptr;
    return X11Handle(focus);
}

// The X screen spans every monitor, so it is the virtual screen.
int X11GetSystemMetrics(int index)
{
    Display* display = X11Display();
    int screen = DefaultScreen(display);
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return DisplayWidth(display, screen);
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return DisplayHeight(display, screen);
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
