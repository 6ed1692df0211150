#include "platform/x11/display.h"

#include <cstdio>
#include <cstdlib>

static const char* DisplayName;

void X11UseDisplay(const char* name)
{
    DisplayName = name;
}

Display* X11Display()
{
    static Display* display = nullptr;
    if (!display) {
        display = XOpenDisplay(DisplayName);
        if (!display) {
            std::fprintf(stderr, "wirlo: cannot open X display \"%s\"\n", XDisplayName(DisplayName));
            std::exit(1);
        }
    }
    return display;
}
