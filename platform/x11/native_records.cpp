#include "platform/x11/native_records.h"

NativeRecord NativeWindows[MAX_NATIVE_WINDOWS];

NativeRecord* X11FindNative(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    for (NativeRecord& r : NativeWindows)
        if (r.hwnd == hwnd)
            return &r;
    return nullptr;
}

static NativeRecord* FreeNative()
{
    for (NativeRecord& r : NativeWindows)
        if (!r.hwnd)
            return &r;
    return nullptr;
}

bool X11HasFreeNative()
{
    return FreeNative() != nullptr;
}

bool X11AddNative(HWND hwnd, const NativeWindowRequest& request)
{
    NativeRecord* r = FreeNative();
    if (!r)
        return false;
    *r = NativeRecord{};
    r->hwnd = hwnd;
    r->parent = request.parent;
    r->width = request.width;
    r->height = request.height;
    return true;
}

void X11ForgetNative(HWND hwnd)
{
    if (!hwnd)
        return;
    for (NativeRecord& c : NativeWindows)
        if (c.hwnd && c.parent == hwnd)
            X11ForgetNative(c.hwnd);
    if (NativeRecord* r = X11FindNative(hwnd))
        *r = NativeRecord{};
}
