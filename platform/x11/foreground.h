#pragma once

#include "platform/user/win32_types.h"

// SetForegroundWindow and GetForegroundWindow: the input focus, of any
// client's window.
BOOL X11SetForegroundWindow(HWND hwnd);
HWND X11GetForegroundWindow();
