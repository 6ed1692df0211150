/*
 * Stores a window's title as WM_NAME and its class name as a separate string property; className
 * must not be null, since strlen reads it.
 */
#include "platform/x11/window_names.h"

#include "platform/x11/atoms.h"
#include "platform/x11/display.h"

#include <X11/Xatom.h>
#include <cstring>

void X11SetWindowNames(Window window, const char* className, const char* title)
{
    Display* display = X11Display();
    XStoreName(display, window, title);
    XChangeProperty(display, window, X11Atom(ATOM_WIRLO_CLASS), XA_STRING, 8, PropModeReplace,
                    (const unsigned char*)className, (int)std::strlen(className));
}
