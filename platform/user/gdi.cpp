#include "platform/user/gdi.h"

#include "platform/user/message_queue.h"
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

// Every window is drawn with the window system's one GL configuration:
// double buffered, 8 bits a colour and the fewest depth bits of 16 or
// more, the same on every window system, since the facets that win depend
// on the depth buffer's precision and the knot must look the same on all.
constexpr int THE_PIXEL_FORMAT = 1;

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* format)
{
    const char* source = "";
    int depthBits = Driver().glDepthBits(WindowOf(dc), &source);
    if (depthBits < 0)
        return 0;
    if (!format || format->cDepthBits > depthBits) {
        UserFailGl("no OpenGL pixel format with a %d-bit depth buffer: %s has %d",
                   format ? format->cDepthBits : 0, source, depthBits);
        return 0;
    }
    return THE_PIXEL_FORMAT;
}

BOOL SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR*)
{
    HWND hwnd = WindowOf(dc);
    if (!UserFindWindowRecord(hwnd))
        return FALSE;
    if (index != THE_PIXEL_FORMAT) {
        UserFailGl("no OpenGL pixel format %d: the only one is %d", index, THE_PIXEL_FORMAT);
        return FALSE;
    }
    ((DeviceContext*)dc)->pixelFormat = index;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc)
{
    HWND hwnd = WindowOf(dc);
    if (!UserFindWindowRecord(hwnd))
        return nullptr;
    if (!((const DeviceContext*)dc)->pixelFormat) {
        UserFailGl("no OpenGL context: the window has no pixel format");
        return nullptr;
    }
    return Driver().createContext(hwnd);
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
