#pragma once

#include "platform/user/user_driver.h"
#include "platform/window_system.h"

// The portable subset's driver over libwayland-client and EGL.
extern const UserDriver WAYLAND_DRIVER;

// The Wayland driver as the process entry tries it: /s and -window where a
// Wayland compositor runs the session and answers, and the line names no X
// display and asks for no frame rate's line.
extern const WindowSystem WAYLAND_WINDOW_SYSTEM;
