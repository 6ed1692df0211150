/*
 * Holds the window records and answers lookups by scanning them, null handles excluded because
 * null marks a free slot.
 */
#include "platform/user/window_table.h"

#include "platform/user/window.h"

WindowRecord UserWindows[MAX_WINDOWS];
int UserWindowCount;

WindowRecord* UserFindWindowRecord(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (WindowRecord& r : UserWindows)
        if (r.hwnd == hwnd)
            return &r;
    return nullptr;
}

bool UserWindowUnseen(HWND hwnd)
{
    WindowRecord* r = UserFindWindowRecord(hwnd);
    return r && r->shown && (!r->viewable || r->obscured || r->width <= 0 || r->height <= 0);
}

void UserDestroyAllWindows()
{
    // DestroyWindow also clears the records of child windows, so the walk starts only from those
    // without a parent here.
    for (WindowRecord& r : UserWindows)
        if (r.hwnd && !r.destroying && !UserFindWindowRecord(r.parent))
            DestroyWindow(r.hwnd);
}
