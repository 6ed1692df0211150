#include "platform/x11/display.h"

#include "platform/x11/atoms.h"

static Display* Connection;

Display* X11OpenDisplay(const char* name)
{
    Display* display = XOpenDisplay(name);
    if (display && !X11InternAtoms(display)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    Connection = display;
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
}
