#pragma once

// Where the picture goes on X, once the command line is read: the window
// the library is to draw into, found, made or checked here.

#include "platform/daemon_args.h"

#include <X11/Xlib.h>

// What the library is to run for a command line that needs the display.
// The screen saver's own line stands as it was read, its preview's window
// checked. A hack's becomes a preview in the window it names, on the
// desktop or in a window of its own. A preview's host, either way, is
// watched from before anything reads its size, and its new sizes told to
// the portable half. A window
// that cannot be a host is reported on stderr, naming the id and the
// reason, and the run is one the library refuses, as it refuses any
// unusable command line.
SaverArgs X11ResolveHost(const DaemonArgs& args);

// Why window cannot hold the saver's windows, or null if it can.
const char* X11HostProblem(Window window);
