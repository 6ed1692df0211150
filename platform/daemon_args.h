#pragma once

// The process's command line on Linux, read once into what it asks for: the
// command line of an X screen-saver hack, as daemons (XScreenSaver,
// xsecurelock, MATE's) and their settings programs start one and as users
// run one by hand ("-root" with $XSCREENSAVER_WINDOW, "-window-id ID",
// "-window", "-display NAME", "-fps", help and version), or a screen
// saver's own; or "-idle SECONDS", the idle watch of a Wayland desktop.
//
// A screen saver's own command line (first letter s, p, l, c or a, or
// nothing at all) keeps its meaning, as the library's reader reads it.
// Every other first letter would make the library refuse the line without
// a word; such a line is read as a hack's, whose host the library then sees
// as a preview's.

#include "platform/saver_args.h"

#include <cstddef>
#include <cstdint>

enum DaemonHostKind {
    DAEMON_HOST_NONE,     // the screen saver's own command line: it keeps its meaning
    DAEMON_HOST_WINDOW,   // draw into window
    DAEMON_HOST_ROOT,     // draw into the root window
    DAEMON_HOST_OWN,      // draw into a top-level window of our own
    DAEMON_HOST_HELP,     // print the usage
    DAEMON_HOST_VERSION,  // print the version
    DAEMON_HOST_GARBLED,  // an option that cannot be honoured
    DAEMON_HOST_IDLE,     // watch for idle time and run the saver full screen after each
};

// The longest idle time: the compositors' protocols count it in
// milliseconds, in 32 bits.
constexpr uint32_t MAX_IDLE_SECONDS = 4294967;

// Where DAEMON_HOST_WINDOW's id came from, for the user when it is refused.
enum WindowSource {
    FROM_WINDOW_ID,    // -window-id
    FROM_ENVIRONMENT,  // $XSCREENSAVER_WINDOW with -root
};

struct DaemonArgs {
    DaemonHostKind kind;
    SaverArgs saver;       // DAEMON_HOST_NONE: the screen saver's line, as the library reads it
    uint32_t window;       // DAEMON_HOST_WINDOW
    WindowSource source;   // DAEMON_HOST_WINDOW
    const char* idText;    // DAEMON_HOST_WINDOW: the id as it was written
    const char* display;   // -display NAME, or null for $DISPLAY
    bool showFps;          // -fps
    uint32_t idleSeconds;  // DAEMON_HOST_IDLE: from 1 to MAX_IDLE_SECONDS
    char problem[160];     // DAEMON_HOST_GARBLED: what is wrong, for the user
    bool badEnvironment;   // DAEMON_HOST_GARBLED: $XSCREENSAVER_WINDOW, not the command line
};

// A window id as daemons write it: "0x" and hex digits, or decimal; nothing
// else around it, not 0 and within 32 bits.
bool ParseWindowId(const char* text, uint32_t* window);

// argv as main() gets it; hostEnv is $XSCREENSAVER_WINDOW or null. The
// result points into argv and hostEnv. The arguments reach the screen
// saver's reader (ParseSaverArgs) once, joined into the one line Windows
// would hand over. "-display NAME" (one dash or two, the name also after
// '=') is honoured on a screen saver's line too, wherever it stands: it is
// left out of that line, which is read as if it had never been there, and
// the last name given is the display; ending the line with no name after
// it is refused. A hack's line is read whole, -display among its options;
// so is -display alone, which opens a window of its own.
DaemonArgs ParseDaemonArgs(int argc, const char* const* argv, const char* hostEnv);

// What the library runs in -window's own window, which a driver has made
// (0 where it could not): a preview in it, or, after one line saying the
// window could not be made, a run the library refuses.
SaverArgs OwnWindowArgs(uint32_t window);

// The usage's first line, which a refused option is followed by.
extern const char USAGE_SYNOPSIS[];
// The whole usage, for --help.
extern const char USAGE_TEXT[];
