#pragma once

// The command line of an X screen-saver hack, as daemons (XScreenSaver,
// xsecurelock, MATE's) and their settings programs start one and as users
// run one by hand: "-root" with $XSCREENSAVER_WINDOW, "-window-id ID",
// "-window", "-display NAME", "-fps", help and version. It is resolved
// before anything else reads the command line, so that the rest of the
// library sees nothing but a preview whose host also changes size.
//
// A screen saver's own command line (first letter s, p, l, c or a, or
// nothing at all) is left alone. Every other first letter would make the
// library refuse the line without a word; such a line is read as a hack's.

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
};

// Where DAEMON_HOST_WINDOW's id came from, for the user when it is refused.
enum WindowSource {
    FROM_WINDOW_ID,    // -window-id
    FROM_ENVIRONMENT,  // $XSCREENSAVER_WINDOW with -root
};

struct DaemonArgs {
    DaemonHostKind kind;
    uint32_t window;       // DAEMON_HOST_WINDOW
    WindowSource source;   // DAEMON_HOST_WINDOW
    const char* idText;    // DAEMON_HOST_WINDOW: the id as it was written
    const char* display;   // -display NAME, or null for $DISPLAY
    bool showFps;          // -fps
    char problem[160];     // DAEMON_HOST_GARBLED: what is wrong, for the user
    bool badEnvironment;   // DAEMON_HOST_GARBLED: $XSCREENSAVER_WINDOW, not the command line
};

// A window id as daemons write it: "0x" and hex digits, or decimal; nothing
// else around it, not 0 and within 32 bits.
bool ParseWindowId(const char* text, uint32_t* window);

// argv as main() gets it; hostEnv is $XSCREENSAVER_WINDOW or null. The
// result points into argv and hostEnv.
DaemonArgs ParseDaemonArgs(int argc, const char* const* argv, const char* hostEnv);

// "-display NAME" (one dash or two, the name also after '=') is honoured
// on a screen saver's line too, wherever it stands: where the other
// arguments make a saver's line, it is taken out of argv, and what is left
// is read as if it had never been there; a hack's line is left whole, for
// ParseDaemonArgs reads -display among the hack's options.
// Returns how many arguments are left (argv[result] becomes null). *display
// is the last name given, or null; *missingName is set where -display ends
// the line with no name after it (it is taken out too).
int TakeDisplayOption(int argc, char** argv, const char** display, bool* missingName);

// The process's command line: -display taken out of a saver's line as
// above (argv and *argc then hold what is left), and the rest read by
// ParseDaemonArgs; the display named either way is in the result.
DaemonArgs ReadCommandLine(int* argc, char** argv, const char* hostEnv);

// The usage's first line, which a refused option is followed by.
extern const char USAGE_SYNOPSIS[];
// The whole usage, for --help.
extern const char USAGE_TEXT[];
