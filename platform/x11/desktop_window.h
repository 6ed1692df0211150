#pragma once

#include <X11/Xlib.h>

// -root with no daemon's window: the window that stands for the root. It
// is override-redirect, so that no window manager frames it or lists it
// among its clients; it covers the root window's whole area, follows the
// root's size when the screen changes size, and is kept beneath every
// other window. The saver draws inside it as in any host's. None if it
// cannot be made.
Window X11CreateDesktopWindow();
// ConfigureNotify of the root (a new screen size) and of that window (a
// restack that lifted it). Returns true for an event used up here.
bool X11DesktopWindowEvent(const XEvent& event);
