/*
 * Keeps the driver's window records in a fixed table searched from the front, where a null hwnd
 * marks a free slot; adding fills the first free slot and forgetting zeroes it, so table order
 * need not be creation order.
 */
#include "platform/x11/native_records.h"

NativeRecord X11NativeWindows[MAX_NATIVE_WINDOWS];

NativeRecord* X11FindNative(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (NativeRecord& r : X11NativeWindows)
        if (r.hwnd == hwnd)
            return &r;
    return nullptr;
}

static NativeRecord* FreeNative()
{
    for (NativeRecord& r : X11NativeWindows)
        if (!r.hwnd)
            return &r;
    return nullptr;
}

bool X11HasFreeNative()
{
    return FreeNative() != nullptr;
}

bool X11FirstInItsHost(const NativeRecord& r)
{
    if (!r.hwnd || !r.host)
        return false;
    for (const NativeRecord& earlier : X11NativeWindows) {
        // Compared by address, so r must be an element of the table, not a copy. With hosts A, B,
        // A in slots 0 to 2, slots 0 and 1 give true and slot 2 false.
        if (&earlier == &r)
            return true;
        if (earlier.hwnd && earlier.host == r.host)
            return false;
    }
    return false;
}

bool X11AddNative(HWND hwnd, HWND host)
{
    NativeRecord* r = FreeNative();
    if (!r)
        return false;
    *r = NativeRecord{};
    r->hwnd = hwnd;
    r->host = host;
    return true;
}

void X11ForgetNative(HWND hwnd)
{
    if (NativeRecord* r = X11FindNative(hwnd))
        *r = NativeRecord{};
}
