#include "platform/user/gdi.h"

#include "platform/user/user_driver.h"
#include "platform/user/window_table.h"

HGDIOBJ GetStockObject(int object)
{
    // Only the black brush means anything here: a window background of pixel 0.
    static char blackBrush;
    return object == BLACK_BRUSH ? (HGDIOBJ)&blackBrush : nullptr;
}

HDC GetDC(HWND hwnd)
{
    WindowRecord* r = UserFindWindowRecord(hwnd);
    if (!r)
        return nullptr;
    r->dc.window = hwnd;
    return (HDC)&r->dc;
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    // Every window owns its one device context; it goes with the window.
    WindowRecord* r = UserFindWindowRecord(hwnd);
    return r && dc == (HDC)&r->dc ? 1 : 0;
}

// The window whose device context dc is; null for anything else.
static HWND WindowOf(HDC dc)
{
    return dc ? ((const DeviceContext*)dc)->window : nullptr;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format)
{
    return Driver().choosePixelFormat(WindowOf(dc), format);
}

BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format)
{
    return Driver().setPixelFormat(WindowOf(dc), index, format);
}

HGLRC wglCreateContext(HDC dc)
{
    return Driver().createContext(WindowOf(dc));
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    return Driver().makeCurrent(WindowOf(dc), context);
}

BOOL wglDeleteContext(HGLRC context)
{
    return Driver().deleteContext(context);
}

BOOL SwapBuffers(HDC dc)
{
    return Driver().swapBuffers(WindowOf(dc));
}
