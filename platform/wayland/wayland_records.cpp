/*
 * Keeps the driver's windows in a fixed table and answers every lookup by scanning it. A slot is
 * in use while its hwnd is set, and the parent handle links a window to the one around it: a walk
 * up the parents finds the window that owns the surface, a walk down the children the one that
 * takes input.
 */
#include "platform/wayland/wayland_records.h"

#include <cstdint>

WaylandRecord WaylandWindows[MAX_WAYLAND_WINDOWS];

// Handles are counted from here, never reused: a message still queued for a
// window gone cannot reach a new one. Small enough to be written as a
// preview's window id.
static uintptr_t NextHandle = 0x100;

WaylandRecord* WaylandFindRecord(HWND hwnd)
{
    // Free slots hold a null hwnd, so a null handle would match the first of them.
    if (!hwnd)
        return nullptr;
    for (WaylandRecord& r : WaylandWindows)
        if (r.hwnd == hwnd)
            return &r;
    return nullptr;
}

WaylandRecord* WaylandNewRecord(HWND parent, int width, int height)
{
    for (WaylandRecord& r : WaylandWindows) {
        if (r.hwnd)
            continue;
        r = WaylandRecord{};
        r.hwnd = (HWND)NextHandle++;
        r.parent = parent;
        r.width = width;
        r.height = height;
        return &r;
    }
    return nullptr;
}

WaylandRecord* WaylandTopLevelOf(HWND hwnd)
{
    WaylandRecord* r = WaylandFindRecord(hwnd);
    // A parent whose record is gone ends the walk with null.
    while (r && r->parent)
        r = WaylandFindRecord(r->parent);
    return r;
}

WaylandRecord* WaylandRecordOfSurface(wl_surface* surface)
{
    // Windows inside another have a null surface, so null would match one of those.
    if (!surface)
        return nullptr;
    for (WaylandRecord& r : WaylandWindows)
        if (r.hwnd && r.surface == surface)
            return &r;
    return nullptr;
}

static HWND ChildOf(HWND parent)
{
    for (const WaylandRecord& r : WaylandWindows)
        if (r.hwnd && r.parent == parent)
            return r.hwnd;
    return nullptr;
}

HWND WaylandInputWindow(const WaylandRecord& topLevel)
{
    if (topLevel.host)
        return nullptr;
    HWND innermost = topLevel.hwnd;
    while (HWND child = ChildOf(innermost))
        innermost = child;
    return innermost;
}
