#pragma once

#include "platform/user/user_driver.h"

// The X windows under the portable half's windows, each with a record of
// the driver's own (platform/x11/native_records.h).

// Every window gets the GL visual and a colormap of its own, named, with its
// icon, and its foreign host watched; null without a GL visual or if the
// server refuses.
HWND X11CreateWindow(const NativeWindowRequest& request);
void X11DestroyWindow(HWND hwnd);
void X11ShowWindow(HWND hwnd, bool topLevel);
BOOL X11SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
// Whether the X window exists right now, ours or another client's.
bool X11NativeWindowExists(HWND hwnd);
// Of another client's window (ours the portable half answers itself); its
// client area no larger than the screen's size, all of it that a window of
// ours inside it can ever show at once.
BOOL X11ForeignClientRect(HWND hwnd, RECT* rect);

// Asks the server which of our windows are viewable, after a window that
// may be one of their ancestors was mapped or unmapped.
void X11CheckMapStates();

// Watches another client's window that is to hold ours, and its ancestors,
// for being resized, mapped, unmapped, reparented and destroyed.
void X11WatchHost(HWND host);

// Watches the hosts of our hosted windows and all their ancestors for being
// mapped, unmapped, reparented and destroyed; again after a reparenting.
void X11WatchHosts();

// Another client's window changed size: the portable half is told it, no
// more of it than the screen's, as when the windows inside were made
// (X11ForeignClientRect); it has them fill it.
void X11ReportHostSize(HWND host, int width, int height);
