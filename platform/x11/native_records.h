#pragma once

#include "platform/user/user_driver.h"

// What the X11 driver keeps of each X window it made for the portable half
// (a dialog's windows are platform/x11/dialog.cpp's): its own record, read
// by nothing outside the driver. Where a window sits among ours and what
// size it has are the portable half's to keep; the driver keeps what it
// decides itself.
struct NativeRecord {
    HWND hwnd;  // null: free slot
    // The other client's window it is inside, as the saver window and the
    // view are inside a daemon's: watched, and followed in size. Null for
    // windows inside none.
    HWND host;
};

// As many as the portable half keeps windows.
constexpr int MAX_NATIVE_WINDOWS = 16;
extern NativeRecord X11NativeWindows[MAX_NATIVE_WINDOWS];

// The record of one of ours, or null for another client's window, and for
// ours once destroyed (by us, or as the server told).
NativeRecord* X11FindNative(HWND hwnd);
// Records a window just made; false if there is no room.
bool X11AddNative(HWND hwnd, HWND host);
bool X11HasFreeNative();
// Whether r, a record in use inside a host, is the first such record with
// that host: how the hosts of our windows are gone through once each.
bool X11FirstInItsHost(const NativeRecord& r);
// The window is destroyed, or is being. Each of ours inside it goes when
// the server tells of its end, as it tells of every window's.
void X11ForgetNative(HWND hwnd);
