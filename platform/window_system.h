#pragma once

// Header-only: the record each Linux driver fills for the process entry,
// which tries the drivers it knows in turn (platform/linux/main.cpp).

#include "platform/daemon_args.h"
#include "platform/user/user_driver.h"

// What a window system's connect made of the run.
enum WindowSystemAnswer {
    // Not a line it runs, or no server to reach: nothing said, and the next
    // one is asked.
    WINDOW_SYSTEM_PASSES,
    WINDOW_SYSTEM_CONNECTED,
    // It cannot run the line, and one line said why: no other is asked,
    // and the run ends with 1 (by the signal, if one came meanwhile).
    WINDOW_SYSTEM_REFUSES,
};

// One window system as the process entry sees it: a driver that connects
// for a command line, finds where its picture goes and lets go again, and
// the table the portable subset calls it through. Nothing else of a driver
// is the entry's to know.
struct WindowSystem {
    // Whether this window system takes the run args asks for, connected.
    WindowSystemAnswer (*connect)(const DaemonArgs& args);
    // What the library runs on it, once connected and its driver installed:
    // the screen saver's own line, or a preview in the host the line names,
    // checked, found or made (or a run the library refuses, after one line
    // saying why).
    SaverArgs (*resolveHost)(const DaemonArgs& args);
    // After the library's run: what connect took is given back.
    void (*disconnect)();
    const UserDriver* driver;
};
