#pragma once

#include "platform/user/win32_types.h"

// What an HDC points at: the window it draws on. Every window owns its one
// device context; the driver keeps the pixel format set on it.
struct DeviceContext {
    HWND window;
};

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HGDIOBJ GetStockObject(int object);

// Pixel formats and WGL: the driver's GL.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format);
BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format);
BOOL SwapBuffers(HDC dc);
HGLRC wglCreateContext(HDC dc);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
