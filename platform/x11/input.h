#pragma once

#include "platform/user/win32_types.h"

// Focus and grabs for a full-screen window, which no window manager places.
void X11TakeInput(HWND hwnd);
void X11ReleaseInput();

BOOL X11GetCursorPos(POINT* point);
// Windows has one cursor; X has one per window.
HCURSOR X11SetCursor(HCURSOR cursor);
