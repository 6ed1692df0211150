#pragma once

// The one connection of the process to the Wayland compositor, and the
// globals the driver binds on it.

#include <wayland-client.h>

struct xdg_wm_base;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct xdg_activation_v1;
struct zxdg_output_manager_v1;

struct WaylandGlobals {
    wl_display* display;
    wl_compositor* compositor;
    xdg_wm_base* shell;
    wl_shm* shm;
    // Each where the compositor offers it, else null: the driver does
    // without.
    wp_viewporter* viewporter;
    wp_fractional_scale_manager_v1* fractionalScale;
    xdg_activation_v1* activation;
    zxdg_output_manager_v1* outputManager;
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
