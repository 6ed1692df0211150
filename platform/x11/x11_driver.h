#pragma once

#include "platform/user/user_driver.h"

// The portable subset's driver over Xlib and GLX: what main installs, and
// what in-process tests on an X server install too.
extern const UserDriver X11_DRIVER;
