#pragma once

// What a saver hosted in another client's window looks like from outside:
// its windows inside the host. Where its knot lies in the picture is
// ColourSpread and KnotFits of tests/support/x_fixture.h.

#include "tests/support/x_tree.h"

#include <X11/Xlib.h>
#include <vector>

struct Size {
    int width, height;
};

bool SizeOf(Display* display, Window window, Size* size);

// The saver window inside host and every window of ours below it, all of
// the host's size.
bool SaverFills(Display* display, Window host, Size size);
