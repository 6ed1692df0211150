#include "platform/x11/display.h"

#include "platform/x11/atoms.h"
#include "platform/x11/xwayland.h"

static Display* Connection;
static bool ServerIsXWayland;

Display* X11OpenDisplay(const char* name)
{
    Display* display = XOpenDisplay(name);
    if (display && !X11InternAtoms(display)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    Connection = display;
    ServerIsXWayland = display && X11QueryXWayland(display);
    return display;
}

Display* X11Display()
{
    return Connection;
}

void X11CloseDisplay()
{
    if (Connection)
        XCloseDisplay(Connection);
    Connection = nullptr;
    ServerIsXWayland = false;
}

bool X11ServerIsXWayland()
{
    return ServerIsXWayland;
}
