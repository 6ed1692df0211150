#pragma once

#include <X11/Xlib.h>

// Calls on windows of other clients may fail at any moment: bracket them.
// X11EndTrap returns the first X error code seen since X11BeginTrap, or 0.
void X11BeginTrap();
int X11EndTrap();

// Whether an X window exists right now.
bool X11WindowExists(Window window);

// Outside a trap, errors about windows that vanished are expected and
// ignored, and any other is reported in one line on stderr; losing the
// server ends the process at once, with status 1, wherever it is noticed.
void X11InstallErrorHandlers();
// Only the end at a lost server, for the requests that open the connection
// (Xlib's own answer would be its own lines); it needs no display yet.
void X11CatchLostServer();
