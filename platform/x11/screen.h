#pragma once

#include "platform/user/win32_types.h"

// The X screen: its size as GetSystemMetrics gives it, and ClientToScreen
// for any client's window.
int X11GetSystemMetrics(int index);
BOOL X11ClientToScreen(HWND hwnd, POINT* point);
