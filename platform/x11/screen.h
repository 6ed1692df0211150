#pragma once

#include "platform/user/win32_types.h"

#include <X11/Xlib.h>

// The X screen: its size as GetSystemMetrics gives it, and ClientToScreen
// for any client's window.
int X11GetSystemMetrics(int index);
BOOL X11ClientToScreen(HWND hwnd, POINT* point);

// The screen's size now. The first call starts watching the root for new
// sizes, which X11ScreenEvent then takes.
void X11ScreenSize(int* width, int* height);
// A size no larger than the screen's either way: no more of a window than
// that can ever be seen at once.
void X11LimitToScreen(int* width, int* height);
// A new size of the root: kept, told to each top-level window of ours as
// WM_DISPLAYCHANGE, and the hosts followed are followed again within the
// new limit. Other readers of the root's events still get it.
void X11ScreenEvent(const XEvent& event);
