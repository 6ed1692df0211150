#pragma once

#include "platform/user/win32_types.h"

#include <X11/Xutil.h>

// The GL-capable visual every Wirlo window is created with, chosen once;
// null if the display offers none.
XVisualInfo* X11WindowVisual();

// WGL over GLX, on the DeviceContext of platform/user/gdi.h.
int X11ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format);
BOOL X11SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format);
HGLRC X11CreateContext(HDC dc);
BOOL X11MakeCurrent(HDC dc, HGLRC context);
BOOL X11DeleteContext(HGLRC context);
BOOL X11SwapBuffers(HDC dc);
