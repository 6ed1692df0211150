#pragma once

#include <X11/Xlib.h>

// Titles and class names live on the X window, so that FindWindow
// (platform/x11/find_window.h) sees the windows of other processes too.
void X11SetWindowNames(Window window, const char* className, const char* title);
