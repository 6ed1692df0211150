#pragma once

// The X11 driver's part in the process entry's list of window systems
// (platform/x11/x11_driver.h): connecting for a command line and letting go.

#include "platform/daemon_args.h"
#include "platform/window_system.h"

// Opens the display the line names (-display, or $DISPLAY), with the error
// handlers installed and the line's -fps taken; where the display cannot be
// opened, one line saying why, and it refuses the run.
WindowSystemAnswer X11Connect(const DaemonArgs& args);
void X11Disconnect();
