#pragma once

#include "platform/user/user_driver.h"

#include <wayland-client.h>

// The seat's pointer and keyboard, as they come and go.
void WaylandWatchSeat(wl_seat* seat);

// Wayland tells a client where the pointer is only over its own surfaces,
// and nothing before it first comes over one. The cursor's position here is
// the sum of the moves seen over them since: only how far it has moved is
// ever asked of it.
BOOL WaylandGetCursorPos(POINT* point);
void WaylandSetWindowCursor(HWND hwnd, HCURSOR cursor);
