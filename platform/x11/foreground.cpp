/*
 * Moves the X input focus to a window and reports which one holds it.
 */
#include "platform/x11/foreground.h"

#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"

BOOL X11SetForegroundWindow(HWND hwnd)
{
    Display* display = X11Display();
    // Focusing an unviewable or destroyed window is an X error; the trap turns it into FALSE.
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
    // PointerRoot means focus follows the pointer, so it names no window.
    if (focus == None || focus == PointerRoot)
        return nullptr;
    return X11Handle(focus);
}
