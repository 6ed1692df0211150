#pragma once

#include "platform/user/gdi.h"
#include "platform/user/win32_types.h"
#include "platform/user/window_class.h"

#include <csignal>

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
HWND FindWindow(LPCSTR className, LPCSTR title);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
int GetSystemMetrics(int index);

// One of Wirlo's own windows. Its handle is its native window's id.
struct WindowRecord {
    HWND hwnd;  // null: free slot
    const ClassRecord* windowClass;
    HWND parent;
    DWORD style;
    int width, height;
    bool foreignHosted;  // inside another client's window: input is theirs
    bool ownsInput;      // took the focus and grabbed keyboard and pointer
    bool destroying;     // WM_DESTROY under way
    bool nativeGone;     // the native window was destroyed already
    bool needsPaint;
    // What decides whether anyone can see it: shown by us, viewable (it and
    // every ancestor mapped, as the window system last answered), fully
    // obscured (as it last reported; never assumed).
    bool shown;
    bool viewable;
    bool obscured;
    DeviceContext dc;
};

constexpr int MAX_WINDOWS = 16;
extern WindowRecord Windows[MAX_WINDOWS];
// How many records are in use.
extern volatile sig_atomic_t WindowCount;

// The live record for hwnd, or null for other clients' windows and ours
// that are gone.
WindowRecord* FindWindowRecord(HWND hwnd);

// Whether no one can see hwnd, a window of ours that was shown: unmapped
// itself or through an ancestor, fully obscured, or of no size. A window the
// program never showed is not meant to be seen and counts as seen.
bool WindowUnseen(HWND hwnd);

// Destroys every window of ours, outermost first.
void DestroyAllWindows();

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
