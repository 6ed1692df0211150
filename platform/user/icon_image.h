#pragma once

#include <cstdint>

// What an HICON points at on X11: the icon's colour and mask, made into
// 32-bit ARGB pixels (alpha 0 where the mask is set), row 0 at the top, as
// _NET_WM_ICON wants them.
struct IconImage {
    int width, height;
    const uint32_t* argb;
};
