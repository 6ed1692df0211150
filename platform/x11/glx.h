#pragma once

#include "platform/user/win32_types.h"

#include <X11/Xutil.h>

// The GL-capable visual every Wirlo window is created with, chosen once;
// null if the display offers none.
XVisualInfo* X11WindowVisual();

// WGL over GLX, on our windows' device contexts, named by their windows;
// the pixel format set is kept in the window's record.
int X11GlDepthBits(HWND hwnd, const char** source);
HGLRC X11CreateContext(HWND hwnd);
BOOL X11MakeCurrent(HWND hwnd, HGLRC context);
BOOL X11DeleteContext(HGLRC context);
BOOL X11SwapBuffers(HWND hwnd);
