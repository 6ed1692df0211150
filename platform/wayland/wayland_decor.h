#pragma once

// -window's own window with decorations on every compositor: a title bar
// with its title and a close button, and edges to resize it by. libdecor
// makes its xdg_toplevel. Where the compositor offers xdg-decoration,
// libdecor asks it to draw them (server-side); where it does not (GNOME,
// weston, labwc), libdecor's plugin draws them on subsurfaces of its own
// around ours (client-side). Input on those subsurfaces is libdecor's.

#include "platform/wayland/wayland_records.h"

// The top-level's surface made a decorated xdg_toplevel, mapped; false if
// libdecor cannot.
bool WaylandDecorate(WaylandRecord& topLevel, const char* title, const char* appId,
                     int minWidth, int minHeight);
// Its decorations and xdg_toplevel, gone; its surface stays.
void WaylandUndecorate(WaylandRecord& topLevel);
// libdecor let go of, before the connection is closed.
void WaylandEndDecorations();
