#pragma once

#include "platform/user/user_driver.h"

// One saver on a Wayland display, as on X: a second /s finds the first and
// brings it forward instead of starting another. Wayland has no way for a
// client to see another's windows, so the saver's place on a display is a
// lock in $XDG_RUNTIME_DIR named after the display, held for the saver's
// life (the kernel lets it go with the process, however that ends: no
// stale lock outlives a killed saver), and beside it a socket on which the
// running saver hears the second one's call.

// The running saver of another process of ours on this display, if one
// holds the place; otherwise null, and from then on this process holds it.
HWND WaylandFindWindow(LPCSTR className, LPCSTR title);
// For the running saver found: calls it forward, with an activation token
// where the compositor gives one. For a window of ours, nothing to do.
BOOL WaylandSetForegroundWindow(HWND hwnd);

// The socket on which the place's holder hears calls, -1 if none; and the
// calls that came, each bringing the full-screen window forward.
int WaylandSaverCallsFd();
void WaylandTakeSaverCalls();
// The place given up, before the connection closes.
void WaylandLeavePlace();
