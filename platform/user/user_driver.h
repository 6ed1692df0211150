#pragma once

// The native window system under the portable Win32 subset. The portable
// half decides what a window, a message or a timer means; a driver only
// does what a native window system must: make and show windows, turn native
// events into messages (through PostMessage and the User* functions of
// platform/user/window.h), wait, and give GL. The X11 driver fills one
// table (platform/x11/x11_driver.cpp); the portable half's tests fill one
// of their own. Members with a Win32 name do what that function does for
// windows that are not ours, or for anything native.

#include "platform/user/win32_types.h"

// What a new native window is to be.
struct NativeWindowRequest {
    HWND parent;          // null: a top-level window
    int x, y, width, height;  // width or height may be 0
    bool blackBackground;     // else the window keeps what was under it
    bool topMost;             // full screen over everything, placed by no window manager
    bool foreignHosted;       // inside another client's window: select no input
    const char* className;
    const char* title;
    HICON icon;  // a top-level window's, or null
};

struct UserDriver {
    // Windows: create returns the handle, or null if no window can be made.
    HWND (*createWindow)(const NativeWindowRequest& request);
    void (*destroyWindow)(HWND hwnd);
    void (*showWindow)(HWND hwnd, bool topLevel);
    // Focus and grabs for a full-screen window.
    void (*takeInput)(HWND hwnd);
    void (*releaseInput)();
    BOOL (*setWindowPos)(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
    bool (*windowExists)(HWND hwnd);
    BOOL (*getClientRect)(HWND hwnd, RECT* rect);
    HWND (*findWindow)(LPCSTR className, LPCSTR title);
    BOOL (*setForegroundWindow)(HWND hwnd);
    HWND (*getForegroundWindow)();
    int (*getSystemMetrics)(int index);

    // Events: translates every pending native event, true if there was any;
    // waits until one may be pending, timeoutMs passed (-1: no limit) or
    // signalFd (if not -1) is readable.
    bool (*processEvents)();
    void (*waitForEvents)(int timeoutMs, int signalFd);

    BOOL (*getCursorPos)(POINT* point);
    HCURSOR (*setCursor)(HCURSOR cursor);

    INT_PTR (*dialogBox)(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
    BOOL (*endDialog)(HWND dialog, INT_PTR result);

    // GL on a window's device context (a DeviceContext, platform/user/gdi.h).
    int (*choosePixelFormat)(HDC dc, const PIXELFORMATDESCRIPTOR* format);
    BOOL (*setPixelFormat)(HDC dc, int index, const PIXELFORMATDESCRIPTOR* format);
    HGLRC (*createContext)(HDC dc);
    BOOL (*makeCurrent)(HDC dc, HGLRC context);
    BOOL (*deleteContext)(HGLRC context);
    BOOL (*swapBuffers)(HDC dc);
};

// The driver every later call goes to; set once, before WinMain.
void UseDriver(const UserDriver* driver);
const UserDriver& Driver();
