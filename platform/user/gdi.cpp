#include "platform/user/window.h"

HGDIOBJ GetStockObject(int object)
{
    // Only the black brush means anything here: a window background of pixel 0.
    static char blackBrush;
    return object == BLACK_BRUSH ? (HGDIOBJ)&blackBrush : nullptr;
}

HDC GetDC(HWND hwnd)
{
    WindowRecord* r = X11FindWindow(hwnd);
    if (!r)
        return nullptr;
    r->dc.display = X11Display();
    r->dc.window = r->xid;
    return (HDC)&r->dc;
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    // Every window owns its one device context; it goes with the window.
    WindowRecord* r = X11FindWindow(hwnd);
    return r && dc == (HDC)&r->dc ? 1 : 0;
}
