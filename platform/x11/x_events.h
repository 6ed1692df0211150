#pragma once

#include <X11/Xlib.h>

// Turns one X event into the messages Windows would post for it. A Map,
// Unmap or Reparent notice only marks what it may have changed, for the
// look that X11ProcessEvents takes after its batch.
void X11TranslateEvent(const XEvent& event);

// Translates the events that have arrived by now, as one batch, then looks
// once at what their notices marked; true if there was an event.
bool X11ProcessEvents();
// Until the server sends something, timeoutMs passed (-1: no limit) or
// signalFd (unless -1) is readable.
void X11WaitForEvents(int timeoutMs, int signalFd);
