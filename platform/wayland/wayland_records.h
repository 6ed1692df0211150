#pragma once

// What the Wayland driver keeps of each window it made: its own records,
// read by nothing outside the driver.
//
// Wayland has no child windows. A top-level window of ours is a surface
// with an xdg_toplevel; a window inside it is drawn on that same surface,
// and GL on any of them goes to the top-level's EGL window surface. Where
// each window sits among ours, and what size it has, the portable half
// keeps and says (USER_SERVICES); a record is only what the driver made.

#include "platform/user/user_driver.h"
#include "platform/wayland/wayland_outputs.h"

#include <EGL/egl.h>
#include <wayland-client.h>

struct xdg_surface;
struct xdg_toplevel;
struct wl_egl_window;
struct libdecor_frame;
struct wp_viewport;
struct wp_fractional_scale_v1;

// A scale in 120ths, as wp_fractional_scale_v1 tells it: 180 is 1.5.
constexpr int SCALE_UNIT = 120;

struct WaylandRecord {
    HWND hwnd;  // null: free slot
    bool host;          // -window's top-level: not the portable half's, it hosts a preview
    bool fullScreen;    // a top-level over its home output, the others covered

    // A top-level's alone.
    wl_surface* surface;
    xdg_surface* shellSurface;
    xdg_toplevel* toplevel;  // null where libdecor made it
    libdecor_frame* decoration;  // -window's own, decorated by libdecor
    wl_egl_window* eglWindow;
    EGLSurface eglSurface;
    wl_callback* frame;    // the compositor asked to say when it wants a frame, not answered yet
    long long frameAskedMs;  // when, on the monotonic clock
    bool configured;     // the compositor has told the size once
    // What the xdg_toplevel's last configure asked (0: ours to choose), in
    // force with the xdg_surface configure that follows it.
    int pendingWidth, pendingHeight;
    bool blankCursor;    // the pointer over it shows no cursor

    // Its size in the compositor's logical space, and how many device
    // pixels a logical one is: the buffer is the one times the other.
    int logicalWidth, logicalHeight;
    int scale;                // in SCALE_UNITs
    int preferredScale;       // as the compositor prefers it, in SCALE_UNITs; 0 untold
    wl_output* entered[MAX_WAYLAND_OUTPUTS];  // the outputs the surface is shown on
    wp_viewport* viewport;    // shows a buffer of a fractional scale at the logical size
    wp_fractional_scale_v1* fractionalScale;
    // Full screen: the output it is shown on, and whether that one went.
    wl_output* home;
    bool homeless;
};

// As many as the portable half keeps windows.
constexpr int MAX_WAYLAND_WINDOWS = 16;
extern WaylandRecord WaylandWindows[MAX_WAYLAND_WINDOWS];

// The record of one of ours, or null (another's, or ours once destroyed).
WaylandRecord* WaylandFindRecord(HWND hwnd);
// A free record with a handle of its own that no window had before; null if
// there is no room.
WaylandRecord* WaylandNewRecord();
// The top-level window whose surface hwnd is drawn on, as the portable
// half places hwnd.
WaylandRecord* WaylandTopLevelOf(HWND hwnd);
// The top-level window that has this surface.
WaylandRecord* WaylandRecordOfSurface(wl_surface* surface);
// Of the windows drawn on a top-level's surface, the innermost, as the
// portable half says: where the pointer and keys go. Null for a host's
// surface, where input is the host's.
HWND WaylandInputWindow(const WaylandRecord& topLevel);
