#pragma once

// In full screen, every output but the one the saver draws on is covered
// by a black full-screen window of the driver's own: the saver's windows
// are one picture, and Wayland gives a window one output. Input over a
// cover is the saver window's.

#include <wayland-client.h>

// Covers each output but drawnOn, the one the compositor showed the
// full-screen window on, as far as the compositor lets.
void WaylandCoverOtherOutputs(wl_output* drawnOn);
void WaylandUncoverOutputs();
bool WaylandIsCover(wl_surface* surface);
