#pragma once

#include <X11/Xutil.h>

// The GL-capable visual every Wirlo window is created with, chosen once;
// null if the display offers none.
XVisualInfo* X11WindowVisual();
