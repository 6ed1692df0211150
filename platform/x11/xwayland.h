#pragma once

#include <X11/Xlib.h>

// Whether the X server is XWayland: a Wayland compositor's X server, whose
// X focus the compositor's window manager keeps where the compositor has
// the keyboard. Asked once per connection, when it is opened.
bool X11QueryXWayland(Display* display);

// Asks the compositor's window manager to show a new, still unmapped window
// full screen above everything, panels too, and to give it the keyboard.
// An override-redirect window is shown, but of the compositors tried only
// sway gives it the keyboard; KWin and weston give it only to the windows
// they manage, and draw weston's panel over it. The
// state is both set on the window, for the managers that read it when the
// window maps, and asked for, for those that read it on CreateNotify,
// before it was set (wlroots).
void X11AskFullScreen(Window window);
