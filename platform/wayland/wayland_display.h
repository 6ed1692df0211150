#pragma once

// The one connection of the process to the Wayland compositor, and the
// globals the driver binds on it.

#include <wayland-client.h>

struct xdg_wm_base;

// The most outputs covered in full screen; any beyond are left alone.
constexpr int MAX_WAYLAND_OUTPUTS = 8;

struct WaylandGlobals {
    wl_display* display;
    wl_compositor* compositor;
    xdg_wm_base* shell;
    wl_seat* seat;
    wl_shm* shm;
    // In the order announced; the first one's mode is the screen's size.
    wl_output* outputs[MAX_WAYLAND_OUTPUTS];
    int outputCount;
    int outputWidth, outputHeight;
};

extern WaylandGlobals Wayland;

// Connects to $WAYLAND_DISPLAY and binds the globals; false, saying
// nothing, if there is no compositor there or it lacks a shell.
bool WaylandConnect();
void WaylandDisconnect();

// A request or event failed on the connection: the compositor is gone or
// closed it. Told to the portable half, which says so in one line and ends
// the run with 1, as for a lost X server; the calls on the dead connection
// that follow fail quietly.
void WaylandLostCompositor();
