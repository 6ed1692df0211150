#pragma once

// The one connection of the process to the Wayland compositor, and the
// globals the driver binds on it.

#include <cstdint>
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

enum WaylandConnection {
    WAYLAND_ABSENT,     // no compositor there, or one without a shell: nothing said
    WAYLAND_CONNECTED,  // the globals bound
    WAYLAND_REFUSED,    // one there, and one line said why it cannot be used
};

// Connects to $WAYLAND_DISPLAY (or the descriptor $WAYLAND_SOCKET names)
// and binds the globals. A compositor that has not answered within a few
// seconds, a descriptor of stdin, stdout or stderr, and a reason
// libwayland gives are refused; a signal during the wait refuses it too,
// saying nothing.
WaylandConnection WaylandConnect();
void WaylandDisconnect();

// A request or event failed on the connection: the compositor is gone or
// closed it. Told to the portable half, with what libwayland said of it,
// and the portable half says so in one line and ends the run with 1, as for
// a lost X server; the calls on the dead connection that follow fail
// quietly.
void WaylandLostCompositor();

// The monotonic clock, in milliseconds: what the driver's waits are bounded by.
int64_t WaylandNowMs();
