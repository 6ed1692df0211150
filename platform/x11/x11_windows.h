#pragma once

#include "platform/win32.h"
#include "platform/x11/x11_display.h"

#include <csignal>

// A registered window class.
struct ClassRecord {
    char name[64];  // empty: free slot
    WNDPROC proc;
    UINT style;
    HICON icon;
    bool blackBackground;
};

const ClassRecord* X11FindClass(const char* name);

// What an HDC points at: the window it draws on and the pixel format set on it.
struct DeviceContext {
    Display* display;
    Window window;
    int format;
};

// One of Wirlo's own windows. Its handle is its X window id.
struct WindowRecord {
    Window xid;  // None: free slot
    const ClassRecord* windowClass;
    HWND parent;
    DWORD style;
    int width, height;
    bool foreignHosted;  // inside another client's window: input is theirs
    bool ownsInput;      // took the focus and grabbed keyboard and pointer
    bool destroying;     // WM_DESTROY under way
    bool xGone;          // the server destroyed the X window already
    bool needsPaint;
    DeviceContext dc;
};

constexpr int MAX_WINDOWS = 16;
extern WindowRecord Windows[MAX_WINDOWS];
// How many records are in use.
extern volatile sig_atomic_t WindowCount;

inline HWND X11Handle(Window window)
{
    return (HWND)(uintptr_t)window;
}

// The live record for hwnd, or null for other clients' windows and ours
// that are gone.
WindowRecord* X11FindWindow(HWND hwnd);

// The server destroyed hwnd (and everything under it) behind our back:
// deliver WM_DESTROY as DestroyWindow would, without touching X.
void X11WindowGone(HWND hwnd);

// Destroys every window of ours, outermost first.
void X11DestroyAllWindows();

// Focus and grabs for a full-screen window, which no window manager places.
void X11TakeInput(Window window);
void X11ReleaseInput();
