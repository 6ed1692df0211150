#pragma once

#include "platform/user/win32_types.h"

#include <X11/Xlib.h>
#include <cstdint>

// The one X connection of the process, opened on first use from the name
// given to X11UseDisplay, or from $DISPLAY without one. Without a display
// the process prints one line and exits with 1.
Display* X11Display();
void X11UseDisplay(const char* name);

// A Win32 handle and the X window it stands for.
inline Window X11Window(void* hwnd)
{
    return (Window)(uintptr_t)hwnd;
}

inline HWND X11Handle(Window window)
{
    return (HWND)(uintptr_t)window;
}
