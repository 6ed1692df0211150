#pragma once

#include "platform/user/win32_types.h"

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
HWND FindWindow(LPCSTR className, LPCSTR title);
// Of our own windows only: GW_CHILD, the first child of hwnd; GW_HWNDNEXT,
// the next window with hwnd's parent. Siblings come in the order of the
// subset's table, where Windows gives its z-order.
HWND GetWindow(HWND hwnd, UINT relation);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
int GetSystemMetrics(int index);

// What the driver reports of our windows, as the window system tells it.
// Each is ignored for a window that is not ours, but where it says otherwise.
// The native window took a new size: WM_SIZE, merged with one still queued.
// The windows of ours inside fill it where it is a top-level of ours or
// another client's window (a host): each is asked to take that size.
void UserWindowResized(HWND hwnd, int width, int height);
// Part of it must be drawn again: WM_PAINT once nothing else waits.
void UserWindowExposed(HWND hwnd);
// Whether it is fully covered now.
void UserWindowObscured(HWND hwnd, bool obscured);
// Whether it and all its ancestors are mapped now.
void UserWindowViewable(HWND hwnd, bool viewable);
// The native window (and everything under it) was destroyed behind our back:
// WM_DESTROY as DestroyWindow would send it to the outermost of ours that
// went with it (each parent whose native window no longer exists), without
// asking the driver to destroy anything. For another client's window, every
// window of ours inside it is gone.
void UserWindowGone(HWND hwnd);
// The screen took a new size: WM_DISPLAYCHANGE to each top-level window of
// ours, as Windows tells them of a new display mode.
void UserDisplayChanged(int bitsPerPixel, int width, int height);
