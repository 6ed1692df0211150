#pragma once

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
    // The module's icon with that resource id (an IconImage,
    // platform/user/icon_image.h), or null.
    HICON (*moduleIcon)(int id);
    // The client size of one of the subset's windows, as it keeps it (asked
    // for at creation, then as the driver reported); false for any other.
    bool (*clientSize)(HWND hwnd, SIZE* size);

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

// Filled by name from a null table that does nothing and answers no, as a
// driver's table is.
extern const UserServices USER_SERVICES;
