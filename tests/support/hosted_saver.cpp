/*
 * Reads window sizes and walks the tree under a host window to check that the saver covers it.
 */
#include "tests/support/hosted_saver.h"

bool SizeOf(Display* display, Window window, Size* size)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    *size = {attributes.width, attributes.height};
    return true;
}

bool SaverFills(Display* display, Window host, Size size)
{
    std::vector<Window> saver = Children(display, host);
    if (saver.size() != 1)
        return false;
    std::vector<Window> inside = {saver[0]};
    // The list grows while it is walked, so every level is reached. Indexing stays valid when
    // push_back moves the elements, as iterators would not.
    for (size_t i = 0; i < inside.size(); ++i) {
        Size s;
        if (!SizeOf(display, inside[i], &s) || s.width != size.width || s.height != size.height)
            return false;
        for (Window c : Children(display, inside[i]))
            inside.push_back(c);
    }
    // The saver's window alone is not enough; it must hold at least one more.
    return inside.size() >= 2;
}
