#pragma once

// X screen-saver daemons (XScreenSaver, xsecurelock, MATE's) start a saver
// inside a window of their own with "-root" and $XSCREENSAVER_WINDOW, or with
// "-window-id ID", and stop it with SIGTERM. These are resolved to a preview
// command line before anything else reads the command line, so that the rest
// of the library sees nothing but a preview whose host also changes size.

#include <cstddef>
#include <cstdint>

enum DaemonHostKind {
    DAEMON_HOST_NONE,     // not a daemon's command line: it keeps its meaning
    DAEMON_HOST_WINDOW,   // draw into window
    DAEMON_HOST_ROOT,     // draw into the root window
    DAEMON_HOST_GARBLED,  // a daemon option that cannot be honoured
};

struct DaemonArgs {
    DaemonHostKind kind;
    uint32_t window;      // DAEMON_HOST_WINDOW
    const char* problem;  // DAEMON_HOST_GARBLED: what is wrong, for the user
};

// A window id as daemons write it: "0x" and hex digits, or decimal; nothing
// else around it, not 0 and within 32 bits.
bool ParseWindowId(const char* text, uint32_t* window);

// argv as main() gets it; hostEnv is $XSCREENSAVER_WINDOW or null.
DaemonArgs ParseDaemonArgs(int argc, const char* const* argv, const char* hostEnv);
