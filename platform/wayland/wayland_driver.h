#pragma once

#include "platform/user/user_driver.h"

// The portable subset's driver over libwayland-client and EGL: what main
// installs where a Wayland compositor runs the session.
extern const UserDriver WAYLAND_DRIVER;
