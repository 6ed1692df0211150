#include "platform/x11/x11_display.h"

#include <cstdio>
#include <cstdlib>

Display* X11Display()
{
    static Display* display = nullptr;
    if (!display) {
        display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "wirlo: cannot open X display \"%s\"\n", XDisplayName(nullptr));
            std::exit(1);
        }
    }
    return display;
}
