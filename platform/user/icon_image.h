#pragma once
// Header-only: a type.

#include <cstdint>

// What an HICON points at: the icon's colour and mask, made into 32-bit ARGB
// pixels (alpha 0 where the mask is set), row 0 at the top, as X11's
// _NET_WM_ICON wants them.
struct IconImage {
    int width, height;
    const uint32_t* argb;
};
