/*
 * Lays an icon out as _NET_WM_ICON wants it, width, height, then ARGB pixels, and replaces the
 * window's property with it; the buffer is static, so calls must not overlap.
 */
#include "platform/x11/window_icon.h"

#include "platform/user/icon_image.h"
#include "platform/x11/atoms.h"
#include "platform/x11/display.h"

#include <X11/Xatom.h>

void X11SetWindowIcon(Window window, const void* icon)
{
    const IconImage* image = (const IconImage*)icon;
    constexpr int MAX_ICON_PIXELS = 64 * 64;
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->width * image->height > MAX_ICON_PIXELS)
        return;
    // Format-32 properties travel as longs, whatever their width.
    static long data[2 + MAX_ICON_PIXELS];
    int count = image->width * image->height;
    data[0] = image->width;
    data[1] = image->height;
    for (int i = 0; i < count; ++i)
        data[2 + i] = (long)image->argb[i];
    Display* display = X11Display();
    // The length counts elements, not bytes: a 32x32 icon gives 2 + 1024 = 1026.
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_ICON), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char*)data, 2 + count);
}
