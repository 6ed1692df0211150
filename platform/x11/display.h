#pragma once

#include "platform/user/win32_types.h"

#include <X11/Xlib.h>
#include <cstdint>

// The one X connection of the process. X11OpenDisplay opens it by name, or
// from $DISPLAY for null, and interns the atoms; it returns null, saying
// nothing, if the server cannot be reached. X11Display only returns it.
Display* X11OpenDisplay(const char* name);
// Where the server refused the connection (an authorization it does not
// accept, too many clients), its reason, as one line; empty otherwise.
const char* X11DisplayRefusal();
// Where stderr is: descriptor 2, or, while XOpenDisplay runs, the copy of
// it kept aside; for what is written past stdio (the lost server's line).
int X11StandardError();
Display* X11Display();
void X11CloseDisplay();
// Whether the open connection's server is XWayland (platform/x11/xwayland.h).
bool X11ServerIsXWayland();

// A Win32 handle and the X window it stands for.
inline Window X11Window(void* hwnd)
{
    return (Window)(uintptr_t)hwnd;
}

inline HWND X11Handle(Window window)
{
    return (HWND)(uintptr_t)window;
}
