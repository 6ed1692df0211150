// Kept apart from the tests: Xft's headers and the test support both name a
// Picture.
#include "tests/saver/dialog_units.h"

#include <X11/Xft/Xft.h>

static int MulDiv(int number, int numerator, int denominator)
{
    return (int)(((long long)number * numerator + denominator / 2) / denominator);
}

PixelBox DialogUnitsToPixels(Display* display, int x, int y, int cx, int cy)
{
    XftFont* font = XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString,
                                "MS Sans Serif", XFT_PIXEL_SIZE, XftTypeDouble, 11.0, nullptr);
    if (!font)
        return {0, 0, 0, 0};
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    XGlyphInfo extents;
    XftTextExtentsUtf8(display, font, (const FcChar8*)letters, 52, &extents);
    // The average letter width, rounded; the height from ascent to descent.
    int baseX = (extents.xOff + 26) / 52;
    int baseY = font->ascent + font->descent;
    XftFontClose(display, font);
    return {MulDiv(x, baseX, 4), MulDiv(y, baseY, 8), MulDiv(cx, baseX, 4), MulDiv(cy, baseY, 8)};
}
