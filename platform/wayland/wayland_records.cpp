#include "platform/wayland/wayland_records.h"

#include "platform/user/driver_services.h"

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

WaylandRecord* WaylandNewRecord()
{
    for (WaylandRecord& r : WaylandWindows) {
        if (r.hwnd)
            continue;
        r = WaylandRecord{};
        r.hwnd = (HWND)NextHandle++;
        return &r;
    }
    return nullptr;
}

WaylandRecord* WaylandTopLevelOf(HWND hwnd)
{
    return hwnd ? WaylandFindRecord(USER_SERVICES.outermostWindow(hwnd)) : nullptr;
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

HWND WaylandInputWindow(const WaylandRecord& topLevel)
{
    return topLevel.host ? nullptr : USER_SERVICES.innermostWindow(topLevel.hwnd);
}
