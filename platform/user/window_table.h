#pragma once

// The portable half's own records of its windows, which no driver reads.

#include "platform/user/gdi.h"
#include "platform/user/win32_types.h"
#include "platform/user/window_class.h"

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
extern WindowRecord UserWindows[MAX_WINDOWS];
// How many records are in use.
extern int UserWindowCount;

// The live record for hwnd, or null for other clients' windows and ours
// that are gone.
WindowRecord* UserFindWindowRecord(HWND hwnd);

// Whether no one can see hwnd, a window of ours that was shown: unmapped
// itself or through an ancestor, fully obscured, or of no size. A window the
// program never showed is not meant to be seen and counts as seen.
bool UserWindowUnseen(HWND hwnd);

// Destroys every window of ours, outermost first.
void UserDestroyAllWindows();
