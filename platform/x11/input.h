#pragma once

#include "platform/user/win32_types.h"

// Focus and grabs for a full-screen window, which no window manager places.
void X11TakeInput(HWND hwnd);
void X11ReleaseInput();

BOOL X11GetCursorPos(POINT* point);
// The system's cursor over one of our windows, or a blank one for null.
void X11SetWindowCursor(HWND hwnd, HCURSOR cursor);
