#pragma once

#include "platform/user/win32_types.h"

// Focus and grabs for a full-screen window, which no window manager places.
void X11TakeInput(HWND hwnd);
void X11ReleaseInput();

// The pointer's place on the screen. Under XWayland it is unknown (FALSE)
// until an event of the pointer's over one of our windows has been noted.
BOOL X11GetCursorPos(POINT* point);
void X11NotePointerSeen();
// The system's cursor over one of our windows, or a blank one for null.
void X11SetWindowCursor(HWND hwnd, HCURSOR cursor);
