#pragma once

// The native window system under the portable Win32 subset. The portable
// half decides what a window, a message or a timer means; a driver only
// does what a native window system must: make and show windows, turn native
// events into messages (through PostMessage and the User* functions of
// platform/user/window.h), wait, and give GL. Each driver fills one
// table (platform/x11/x11_driver.cpp, platform/wayland/wayland_driver.cpp);
// the portable half's tests fill one of their own. Members with a Win32
// name do what that function does for windows that are not ours, or for
// anything native.
//
// A driver keeps what it needs of each native window in records of its
// own: the portable half hands it handles and requests, never its own
// records, and a driver reads nothing of the portable half but the
// functions named above and the services of platform/user/driver_services.h.
//
// A driver's table starts as a copy of NULL_USER_DRIVER and sets, by name,
// the members it does: whatever it leaves alone does nothing and answers
// failure, as a window system with no windows, fonts or GL would.

#include "platform/user/win32_types.h"

// What a new native window is to be.
struct NativeWindowRequest {
    HWND parent;          // null: a top-level window
    int x, y, width, height;  // width or height may be 0
    bool blackBackground;     // else the window keeps what was under it
    bool topMost;             // full screen over everything, placed by no window manager
                              // (under XWayland, by the compositor's)
    bool foreignHosted;       // inside another client's window: select no input
    const char* className;
    const char* title;
    HICON icon;  // a top-level window's, or null
};

// One of a dialog's native windows, in pixels: the frame, top-level, titled
// and of a fixed size, or a push button on it.
struct DialogWindowRequest {
    HWND parent;  // the frame, for a button; null for the frame itself
    HWND owner;   // the frame's owner, or null
    int x, y, width, height;  // the frame's on the screen, a button's in the frame
    const char* title;
    HICON icon;  // the frame's, or null
};

// The most buttons a dialog has: a driver keeps no more of them.
constexpr int DIALOG_MAX_BUTTONS = 16;

struct UserDriver {
    // Windows: create returns the handle, or null if no window can be made.
    HWND (*createWindow)(const NativeWindowRequest& request);
    void (*destroyWindow)(HWND hwnd);
    void (*showWindow)(HWND hwnd, bool topLevel);
    // Focus and grabs for a full-screen window.
    void (*takeInput)(HWND hwnd);
    void (*releaseInput)();
    BOOL (*setWindowPos)(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
    // Whether a native window exists right now, ours or another client's.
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
    // The cursor over one of our native windows: the system's, or a blank
    // one for null.
    void (*setWindowCursor)(HWND hwnd, HCURSOR cursor);
    // Of any window, ours or another client's; FALSE if it cannot be told.
    BOOL (*clientToScreen)(HWND hwnd, POINT* point);

    // A dialog's native windows (platform/user/dialog_box.cpp decides what
    // they hold and does what they do; the driver reports their input
    // through the UserDialog* functions of platform/user/dialog_box.h).
    // The font, at the desktop's resolution: null if none can be had.
    HFONT (*createDialogFont)(const char* face, int points);
    void (*deleteDialogFont)(HFONT font);
    // The advance of text in font, and the font's height.
    BOOL (*getTextExtent)(HFONT font, const char* text, SIZE* size);
    // The dialog's frame or one of its buttons; null if it cannot be made.
    HWND (*createDialogWindow)(const DialogWindowRequest& request);
    void (*showDialogWindow)(HWND dialog);
    // The frame, with its buttons.
    void (*destroyDialogWindow)(HWND dialog);
    void (*drawDialogButton)(HWND button, HFONT font, const char* text, bool isDefault,
                             bool pressed);

    // GL on the device context of one of our windows, named by its window
    // (null for a device context that is none); makeCurrent with a null
    // window or context releases the current one. The window system has one
    // pixel format for all of them (the subset's pixel format 1): its depth
    // bits, and in *source what holds it, for the user ("the windows'
    // visual"); -1 where there is none, the loop ended in failure for it.
    int (*glDepthBits)(HWND hwnd, const char** source);
    // Called only for a window whose device context has the pixel format.
    HGLRC (*createContext)(HWND hwnd);
    BOOL (*makeCurrent)(HWND hwnd, HGLRC context);
    BOOL (*deleteContext)(HGLRC context);
    BOOL (*swapBuffers)(HWND hwnd);
};

// Does nothing and fails everything; the start of every driver's table.
extern const UserDriver NULL_USER_DRIVER;

// The driver every later call goes to; set once, before the library runs
// (null: none).
void UseDriver(const UserDriver* driver);
// Called with no driver installed, it says so in one line on stderr and
// aborts: a program that forgot UseDriver has nothing to run on.
const UserDriver& Driver();
