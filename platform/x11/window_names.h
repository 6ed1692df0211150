#pragma once

#include <X11/Xlib.h>

// Titles and class names live on the X window, so that FindWindow sees the
// windows of other processes too.
void X11SetWindowNames(Window window, const char* className, const char* title);
void X11SetWindowIcon(Window window, const void* icon);
