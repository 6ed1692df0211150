#pragma once

#include "platform/user/win32_types.h"

#include <X11/Xlib.h>

// Titles and class names live on the X window, so that FindWindow sees the
// windows of other processes too.
void X11SetWindowNames(Window window, const char* className, const char* title);
void X11SetWindowIcon(Window window, const void* icon);

// FindWindow, SetForegroundWindow, GetForegroundWindow, GetSystemMetrics and
// ClientToScreen for every client's windows.
HWND X11FindWindow(LPCSTR className, LPCSTR title);
BOOL X11SetForegroundWindow(HWND hwnd);
HWND X11GetForegroundWindow();
int X11GetSystemMetrics(int index);
BOOL X11ClientToScreen(HWND hwnd, POINT* point);
