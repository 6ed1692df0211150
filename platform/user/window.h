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
// Another client's window that hosts ours took a new size, and ours are to
// follow it: each of ours inside it, and inside those, is asked to take the
// size too (its native notice then brings WM_SIZE). Ignored for a window of
// ours, or of no size.
void UserWindowHostResized(HWND host, int width, int height);
