#pragma once

#include "platform/user/user_driver.h"
#include "platform/wayland/wayland_records.h"

#include <wayland-client.h>

HWND WaylandCreateWindow(const NativeWindowRequest& request);
void WaylandDestroyWindow(HWND hwnd);
void WaylandShowWindow(HWND hwnd, bool topLevel);
BOOL WaylandSetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
bool WaylandWindowExists(HWND hwnd);
BOOL WaylandClientRect(HWND hwnd, RECT* rect);
int WaylandGetSystemMetrics(int index);
BOOL WaylandClientToScreen(HWND hwnd, POINT* point);

// -window: a resizable top-level of our own, titled "Wirlo", that hosts the
// saver's preview. Null if it cannot be made.
HWND WaylandCreateOwnWindow();
// q, Escape or the compositor's close on it: the host goes, and with it the
// preview inside, which ends the saver.
void WaylandCloseOwnWindow();

// The compositor's configure of a top-level, in force: the size it asks
// for (0 where the size is ours to choose), which the windows drawn on it
// are told, and that the surface is seen until its first frame is.
void WaylandConfigured(WaylandRecord& topLevel, int askedWidth, int askedHeight);

// Whether anyone is shown the top-level's surface: the compositor asks for
// frames while someone is. Told to the portable half for each window drawn
// on it, so that their timers are held while no one is.
void WaylandReportViewable(WaylandRecord& topLevel, bool viewable);

// An output came into use or took a new place, size or scale (first: it is
// new), or went: the surfaces are drawn at their new scales, a new output
// is covered in full screen, and a full-screen window whose output went is
// shown on one that remains.
void WaylandOutputChanged(bool first);
void WaylandOutputGone(wl_output* output);

// The size of the top-level's surface: the portable half's size for its
// window, or the own window's.
void WaylandSurfaceSize(const WaylandRecord& top, int* width, int* height);
