/*
 * Looks up a top-level window by class name, title or both, and returns it as a Win32 handle, null
 * if there is none. The root's children are tested one at a time against a class property and the
 * X window name, where a null criterion matches any window. The whole search runs in one error
 * trap, because other clients may destroy their windows while it reads them; such a window just
 * fails to match.
 */
#include "platform/x11/find_window.h"

#include "platform/x11/atoms.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cstring>
#include <strings.h>

// By the names platform/x11/window_names.cpp puts on a window.
static bool HasClass(Display* display, Window window, const char* className)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = nullptr;
    // Reads at most 16 units of 32 bits, 64 bytes, so a longer class name is cut and cannot match.
    // Xlib ends the data with a zero byte, which makes it usable as a string.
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
        // XQueryTree lists children from bottom to top; counting down finds the topmost match
        // first.
        for (unsigned i = count; i-- > 0 && found == None;)
            if (Matches(display, children[i], className, title))
                found = children[i];
        if (children)
            XFree(children);
    }
    X11EndTrap();
    return X11Handle(found);
}
