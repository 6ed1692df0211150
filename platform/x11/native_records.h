#pragma once

#include "platform/user/user_driver.h"

// What the X11 driver keeps of each X window it made for the portable half
// (a dialog's windows are platform/x11/dialog.cpp's): its own record, read
// by nothing outside the driver.
struct NativeRecord {
    HWND hwnd;    // null: free slot
    HWND parent;  // null for a top-level window; ours, or another client's (its host)
    int width, height;  // as asked for, then as the server last told
    int pixelFormat;    // set on its device context; 0 not yet
};

// As many as the portable half keeps windows.
constexpr int MAX_NATIVE_WINDOWS = 16;
extern NativeRecord NativeWindows[MAX_NATIVE_WINDOWS];

// The record of one of ours, or null for another client's window, and for
// ours once destroyed (by us, or as the server told).
NativeRecord* X11FindNative(HWND hwnd);
// Records a window just made; false if there is no room.
bool X11AddNative(HWND hwnd, const NativeWindowRequest& request);
bool X11HasFreeNative();
// The window and every one of ours inside it are gone.
void X11ForgetNative(HWND hwnd);
