#pragma once

#include <X11/Xlib.h>

// Turns one X event into the messages Windows would post for it.
void X11TranslateEvent(const XEvent& event);
