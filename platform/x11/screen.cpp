#include "platform/x11/screen.h"

#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"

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
