#pragma once

#include <X11/Xlib.h>

// A top-level window's icon (an HICON, so an IconImage of
// platform/user/icon_image.h) as _NET_WM_ICON; nothing for null or an icon
// too large.
void X11SetWindowIcon(Window window, const void* icon);
