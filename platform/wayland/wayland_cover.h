#pragma once

// In full screen, every output but the one the saver draws on is covered
// by a black full-screen window of the driver's own, also an output
// plugged in later: the saver's windows are one picture, and Wayland gives
// a window one output. A cover takes the pointer over its whole area, shows
// no cursor once the saver has hidden it, and its input is the saver
// window's.

#include <wayland-client.h>

// Covers each usable output but home, the one the full-screen window is
// shown on (null: not known yet, and nothing is covered), and takes away
// home's cover if it had one.
void WaylandCoverOtherOutputs(wl_output* home);
// The cover of one output, gone with it.
void WaylandUncoverOutput(wl_output* output);
void WaylandUncoverOutputs();
bool WaylandIsCover(wl_surface* surface);
