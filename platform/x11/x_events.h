#pragma once

#include <X11/Xlib.h>

// Turns one X event into the messages Windows would post for it.
void X11TranslateEvent(const XEvent& event);

// Translates every event the server has sent; true if there was one.
bool X11ProcessEvents();
// Until the server sends something, timeoutMs passed (-1: no limit) or
// signalFd (unless -1) is readable.
void X11WaitForEvents(int timeoutMs, int signalFd);
