#pragma once

#include "platform/report.h"
#include "platform/user/win32_types.h"

// What a window-system driver, and the process entry that installs it, may
// ask of the portable half. Besides these, a driver calls nothing of the
// portable half but PostMessage and the reports of platform/user/window.h
// and platform/user/dialog_box.h (the UserWindow* and UserDialog*
// functions), and reads none of its records.
struct UserServices {
    // Whether SIGTERM or SIGINT has come: what a driver retries, it stops.
    bool (*signalCaught)();
    // A failure the program cannot go on after, in calls whose results it
    // does not examine (its GL set-up): the message loop ends in failure,
    // and the library that runs it chooses the status. False, doing
    // nothing, if a failure is under way already: only the first one is to
    // be told.
    bool (*endLoopInFailure)();
    // The same, with the first failure's one line (printf's format).
    void (*failGl)(const char* format, ...) WIRLO_PRINTF_FORMAT(1, 2);
    // A GL library that could not load its driver under an address-space
    // limit most likely could not map it into the room: where a limit is
    // set, failGl with the line that names it, and true; false, doing
    // nothing, where none is.
    bool (*failGlDriverOverLimit)();
    // The module's icon with that resource id (an IconImage,
    // platform/user/icon_image.h), or null.
    HICON (*moduleIcon)(int id);
    // The client size of one of the subset's windows, as it keeps it (asked
    // for at creation, then as the driver reported); false for any other.
    bool (*clientSize)(HWND hwnd, SIZE* size);
    // Where the subset's windows sit, for a window system without child
    // windows, which draws them all on their outermost window. The window
    // hwnd is drawn in: following the parents of the subset's windows up,
    // the top-level of ours, or the window not ours (another client's, a
    // driver's own) that holds the outermost of ours; hwnd itself where it
    // is none of the subset's.
    HWND (*outermostWindow)(HWND hwnd);
    // Following first children down (in the subset's order, as GetWindow's
    // GW_CHILD), the innermost of the subset's windows in hwnd, where the
    // input of a top-level goes: hwnd itself where it holds none.
    HWND (*innermostWindow)(HWND hwnd);
    // The subset's windows drawn in outer (outer itself where it is one,
    // and every one inside it), at most size of them into windows, in the
    // subset's order; how many there are.
    int (*windowsInside)(HWND outer, HWND* windows, int size);
    // The connection to the window system is gone (peer names it, as "the
    // Wayland compositor"): one line saying so, once, and the next
    // GetMessage destroys every window and ends the loop with 1.
    void (*connectionLost)(const char* peer);

    // For the process entry: the signal handlers, installed first of all,
    // and the end by the signal caught, if any, after everything is released.
    // False where the signal pipe cannot be made (errno says why).
    bool (*installSignalHandlers)();
    void (*endBySignal)();
    // Readable once SIGTERM or SIGINT has come, for a wait of the process
    // entry's own outside the message loop (the idle watch's); -1 without
    // handlers.
    int (*signalPipe)();
};

// The subset's own answers, one for each member.
extern const UserServices USER_SERVICES;
