#pragma once

#include "platform/win32.h"
#include "platform/x11/display.h"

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
    // What decides whether anyone can see it: shown by us, viewable (it and
    // every ancestor mapped, as the server last answered), fully obscured
    // (as the server last reported; never assumed).
    bool shown;
    bool viewable;
    bool obscured;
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

// Whether no one can see hwnd, a window of ours that was shown: unmapped
// itself or through an ancestor, fully obscured, or of no size. A window the
// program never showed is not meant to be seen and counts as seen.
bool X11WindowUnseen(HWND hwnd);

// Asks the server which of our windows are viewable, after a window that
// may be one of their ancestors was mapped or unmapped.
void X11CheckMapStates();

// Watches the hosts of our hosted windows and all their ancestors for being
// mapped, unmapped, reparented and destroyed; again after a reparenting.
void X11WatchHosts();

// Destroys every window of ours, outermost first.
void X11DestroyAllWindows();

// Focus and grabs for a full-screen window, which no window manager places.
void X11TakeInput(Window window);
void X11ReleaseInput();
