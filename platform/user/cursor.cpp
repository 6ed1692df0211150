#include "platform/user/cursor.h"

#include "platform/user/user_driver.h"
#include "platform/user/window_table.h"

BOOL GetCursorPos(POINT* point)
{
    return Driver().getCursorPos(point);
}

// Windows has one cursor; a native window system may have one per window.
// Inside another client's window the pointer is the host's, and a window
// already destroyed natively has no cursor left to set.
HCURSOR SetCursor(HCURSOR cursor)
{
    for (const WindowRecord& r : UserWindows)
        if (r.hwnd && !r.foreignHosted && !r.nativeGone)
            Driver().setWindowCursor(r.hwnd, cursor);
    return nullptr;
}
