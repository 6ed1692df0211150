/*
 * Measures a hosted saver from outside: SaverFills walks the window tree through Children and
 * SizeOf, while ColourSpread boxes a picture's colourful pixels for KnotFits to judge against a
 * window size.
 */
#include "tests/daemon/hosted_saver.h"

#include "tests/support/x_session.h"

#include <algorithm>
#include <cstdlib>

bool SizeOf(Display* display, Window window, Size* size)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    *size = {attributes.width, attributes.height};
    return true;
}

std::vector<Window> Children(Display* display, Window window)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        // A failed query and a childless window both give an empty list.
        found.assign(children, children + count);
        if (children)
            XFree(children);
    }
    return found;
}

bool SaverFills(Display* display, Window host, Size size)
{
    std::vector<Window> saver = Children(display, host);
    if (saver.size() != 1)
        return false;
    std::vector<Window> inside = {saver[0]};
    // By index, because push_back below may reallocate the list while it is walked.
    for (size_t i = 0; i < inside.size(); ++i) {
        Size s;
        if (!SizeOf(display, inside[i], &s) || s.width != size.width || s.height != size.height)
            return false;
        for (Window c : Children(display, inside[i]))
            inside.push_back(c);
    }
    // The saver window alone is not enough: at least one window must lie below it.
    return inside.size() >= 2;
}

Spread ColourSpread(const Picture& picture)
{
    Spread s;
    // Starting at the far edges lets the first colourful pixel set the minimum; with none, count
    // stays 0.
    s.left = picture.width;
    s.top = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (!IsColourful(picture.At(x, y)))
                continue;
            ++s.count;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
        }
    return s;
}

bool KnotFits(const Spread& s, int width, int height)
{
    // For 400x360, side is 360: over 2592 pixels, a centre within 52 of x 200 and 47 of y 180, and
    // spans above 180.
    int side = std::min(width, height);
    int centreX = (s.left + s.right) / 2, centreY = (s.top + s.bottom) / 2;
    return s.count > side * side / 50 && std::abs(centreX - width / 2) <= width / 8 + 2 &&
           std::abs(centreY - height / 2) <= height / 8 + 2 && s.right - s.left > side / 2 &&
           s.bottom - s.top > side / 2;
}
