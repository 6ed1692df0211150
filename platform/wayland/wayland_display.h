#pragma once

// The one connection of the process to the Wayland compositor, and the
// globals the driver binds on it.

#include <cstdint>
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

// A round trip to the compositor, bounded as the first one is and ended by
// a signal: whether it came back.
bool WaylandRoundtrip();

// One wait for what the compositor sends to queue (null: the display's
// own), with what was asked sent first: until deadlineMs at the most (on
// WaylandNowMs's clock), and none once a signal has come. READ: what came
// meanwhile, if anything, is read and waits to be dispatched; QUEUED:
// events read before wait on the queue, to be dispatched before a wait;
// BROKEN: the connection failed; LATE: the deadline has passed;
// INTERRUPTED: a signal has come.
enum WaylandWait { WAYLAND_READ, WAYLAND_QUEUED, WAYLAND_BROKEN, WAYLAND_LATE, WAYLAND_INTERRUPTED };
WaylandWait WaylandReadBy(wl_display* display, wl_event_queue* queue, int64_t deadlineMs);

// The monotonic clock, in milliseconds: what the driver's waits are bounded by.
int64_t WaylandNowMs();
