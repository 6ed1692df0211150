#pragma once

#include <X11/Xlib.h>

// Whether the X server is XWayland: a Wayland compositor's X server, whose
// X focus the compositor's window manager keeps where the compositor has
// the keyboard. Asked once per connection, when it is opened.
bool X11QueryXWayland(Display* display);
