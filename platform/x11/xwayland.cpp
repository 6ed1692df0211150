/*
 * Detects an XWayland server and asks its window manager for a full-screen window. Detection tries
 * the server's extension first and falls back on RandR output names. The request describes the
 * window through its properties and then sends the same states to the root window as a message, so
 * it has to be made before the window is mapped.
 */
#include "platform/x11/xwayland.h"

#include "platform/x11/atoms.h"
#include "platform/x11/display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <cstring>

// XWayland 23.1 and later say so with an extension of their own; before
// that they said it only in the names of their outputs, "XWAYLAND0" and on.
static bool HasXWaylandExtension(Display* display)
{
    // XQueryExtension needs somewhere to write these, but only its answer matters here.
    int opcode, event, error;
    return XQueryExtension(display, "XWAYLAND", &opcode, &event, &error);
}

static bool HasXWaylandOutput(Display* display)
{
    int event, error, major = 0, minor = 0;
    // XRRGetScreenResourcesCurrent came with RandR 1.3, so 1.2 is turned down while 1.3 and 2.0
    // pass. The version is asked for only if the extension is there.
    if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 3))
        return false;
    XRRScreenResources* screen = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!screen)
        return false;
    bool found = false;
    for (int i = 0; i < screen->noutput && !found; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, screen, screen->outputs[i]);
        // Only the first eight characters count, so "XWAYLAND0" and "XWAYLAND12" both match. An
        // output whose details cannot be had counts as no match, and the search goes on.
        found = output && std::strncmp(output->name, "XWAYLAND", 8) == 0;
        if (output)
            XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(screen);
    return found;
}

bool X11QueryXWayland(Display* display)
{
    return HasXWaylandExtension(display) || HasXWaylandOutput(display);
}

// The window manager's protocol: a state added, at an application's request.
constexpr long NET_WM_STATE_ADD = 1;
// Tells the window manager that the request comes from an ordinary application, not from a pager.
constexpr long SOURCE_APPLICATION = 1;

void X11AskFullScreen(Window window)
{
    Display* display = X11Display();
    XWMHints* hints = XAllocWMHints();
    if (hints) {
        hints->flags = InputHint | StateHint;
        // States that the window wants the keyboard; a window manager may withhold the focus from
        // one that does not.
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(display, window, hints);
        XFree(hints);
    }
    Atom states[] = {X11Atom(ATOM_NET_WM_STATE_FULLSCREEN), X11Atom(ATOM_NET_WM_STATE_ABOVE)};
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_STATE), XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)states, 2);
    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = X11Atom(ATOM_NET_WM_STATE);
    message.xclient.format = 32;
    message.xclient.data.l[0] = NET_WM_STATE_ADD;
    message.xclient.data.l[1] = (long)states[0];
    message.xclient.data.l[2] = (long)states[1];
    message.xclient.data.l[3] = SOURCE_APPLICATION;
    // Sent to the root with these masks because the window manager listens there; the window field
    // inside the message says which window is meant.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
}
