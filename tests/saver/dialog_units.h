#pragma once

#include <X11/Xlib.h>

struct PixelBox {
    int x, y, width, height;
};

// A rectangle in dialog units, in pixels with the base units of the font that
// the dialog asks for: "MS Sans Serif" at 8 points, 11 pixels at 96 dpi,
// whichever sans face fontconfig gives for it.
PixelBox DialogUnitsToPixels(Display* display, int x, int y, int cx, int cy);
