#pragma once

#include "platform/user/win32_types.h"

// FindWindow over every client's top-level windows, by the class name and
// title each carries (platform/x11/window_names.h).
HWND X11FindWindow(LPCSTR className, LPCSTR title);
