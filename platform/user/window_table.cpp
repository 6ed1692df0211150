#include "platform/user/window_table.h"

#include "platform/user/window.h"

WindowRecord Windows[MAX_WINDOWS];
volatile sig_atomic_t WindowCount;

WindowRecord* FindWindowRecord(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (WindowRecord& r : Windows)
        if (r.hwnd == hwnd)
            return &r;
    return nullptr;
}

bool WindowUnseen(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    return r && r->shown && (!r->viewable || r->obscured || r->width <= 0 || r->height <= 0);
}

void DestroyAllWindows()
{
    for (WindowRecord& r : Windows)
        if (r.hwnd && !r.destroying && !FindWindowRecord(r.parent))
            DestroyWindow(r.hwnd);
}
