#pragma once

#include "platform/user/win32_types.h"

// What an HDC points at: the window it draws on, and the pixel format set
// on it (0: none yet). Every window owns its one device context.
struct DeviceContext {
    HWND window;
    int pixelFormat;
};

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HGDIOBJ GetStockObject(int object);

// Pixel formats and WGL: the driver's GL, in the one pixel format there is
// (1), which the window system's depth buffer decides.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format);
BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format);
BOOL SwapBuffers(HDC dc);
HGLRC wglCreateContext(HDC dc);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
