#pragma once

#include "platform/user/user_driver.h"
#include "platform/window_system.h"

// The portable subset's driver over Xlib and GLX: what in-process tests on
// an X server install.
extern const UserDriver X11_DRIVER;

// The X11 driver as the process entry tries it: for whatever no other
// window system runs, on the display the line names.
extern const WindowSystem X11_WINDOW_SYSTEM;
