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
    // does not examine (its GL set-up): the message loop ends with status.
    // False, doing nothing, if a failure is under way already: only the
    // first one is to be told.
    bool (*endLoopInFailure)(int status);
    // The module's icon with that resource id (an IconImage,
    // platform/user/icon_image.h), or null.
    HICON (*moduleIcon)(int id);

    // For the process entry: the signal handlers, installed first of all,
    // and the end by the signal caught, if any, after everything is released.
    // False where the signal pipe cannot be made (errno says why).
    bool (*installSignalHandlers)();
    void (*endBySignal)();
};

extern const UserServices USER_SERVICES;
