#pragma once

#include <X11/Xlib.h>

// -window: a top-level window of our own, titled "Wirlo", for the saver to
// draw in as in a host's; None if it cannot be made.
Window X11CreateOwnWindow();
// Events for that window: the window manager's close request, and q or
// Escape, destroy it, which ends the saver as any host's going away does.
// Returns true for an event used up here.
bool X11OwnWindowEvent(const XEvent& event);
