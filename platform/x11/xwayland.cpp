#include "platform/x11/xwayland.h"

#include <X11/extensions/Xrandr.h>
#include <cstring>

// XWayland 23.1 and later say so with an extension of their own; before
// that they said it only in the names of their outputs, "XWAYLAND0" and on.
static bool HasXWaylandExtension(Display* display)
{
    int opcode, event, error;
    return XQueryExtension(display, "XWAYLAND", &opcode, &event, &error);
}

static bool HasXWaylandOutput(Display* display)
{
    int event, error, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 3))
        return false;
    XRRScreenResources* screen = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!screen)
        return false;
    bool found = false;
    for (int i = 0; i < screen->noutput && !found; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, screen, screen->outputs[i]);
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
