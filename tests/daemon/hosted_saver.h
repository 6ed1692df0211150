#pragma once

// What a saver hosted in another client's window looks like from outside:
// its windows inside the host, and where its knot lies in the picture.

#include <X11/Xlib.h>
#include <vector>

struct Picture;

struct Size {
    int width, height;
};

bool SizeOf(Display* display, Window window, Size* size);
std::vector<Window> Children(Display* display, Window window);

// The saver window inside host and every window of ours below it, all of
// the host's size.
bool SaverFills(Display* display, Window host, Size size);

// Where the knot's colours lie in a picture.
struct Spread {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
};

Spread ColourSpread(const Picture& picture);

// The knot drawn for a window of this size: centred in it (a tumbling knot
// sways a little about the centre) and at least half its smaller side across
// both ways. A view still drawing for an older size has its knot elsewhere.
bool KnotFits(const Spread& s, int width, int height);
