/*
 * Turns a command line into one DaemonArgs that says where to draw or what else to do. The whole
 * line is first read as a screen saver's switches with -display taken out; if that reading does
 * not apply, the arguments are walked again as dashed options. Those are gathered in locals, and
 * the target is chosen only after the last one, because some override others. Bad input ends the
 * parse with a message stored in the result, leaving it to the caller to show it.
 */
#include "platform/daemon_args.h"

#include "platform/report.h"
#include "platform/saver_args.h"

#include <cstdio>
#include <cstring>
#include <string>

// Repeats the first line of USAGE_TEXT without its newline, so a change to one has to be made in
// the other.
const char USAGE_SYNOPSIS[] =
    "usage: wirlo [-root | -window | -window-id ID] [-display NAME] [-fps]";

const char USAGE_TEXT[] =
    "usage: wirlo [-root | -window | -window-id ID] [-display NAME] [-fps]\n"
    "       wirlo [/s | /p ID | /l ID | /c | /c:ID | /a] [-display NAME]\n"
    "       wirlo -idle SECONDS\n"
    "       wirlo -h | --help | --version\n"
    "\n"
    "A rainbow tube wound along a morphing knot.\n"
    "\n"
    "As an X screen-saver hack (every option also with two dashes):\n"
    "  -root           draw into $XSCREENSAVER_WINDOW, or, when it is unset, on the\n"
    "                  desktop, beneath all other windows\n"
    "  -window         draw in a window of its own, 600x600; also what -display\n"
    "                  and -fps do alone\n"
    "  -window-id ID   draw into window ID (hex 0x... or decimal); wins over -root\n"
    "                  (the root window's id, here, in $XSCREENSAVER_WINDOW or\n"
    "                  after /p, is the desktop, as for -root)\n"
    "  -display NAME   the X display to use instead of $DISPLAY; also with the\n"
    "                  screen saver's switches below\n"
    "  -fps            show frames per second and CPU load in a corner\n"
    "  -idle SECONDS   on a Wayland desktop, run /s each time the user has been\n"
    "                  idle that long, until SIGTERM or SIGINT; alone\n"
    "  -h, --help      show this and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "As a screen saver (spaces, - and / are skipped; the first letter decides):\n"
    "  /s              full screen, until a key, a mouse button or a mouse move\n"
    "  /p ID, /l ID    draw inside window ID (decimal), until it goes away\n"
    "  /c, /c:ID       the settings dialog, owned by window ID\n"
    "  (none)          the settings dialog, as /c\n"
    "  /a              nothing: saver passwords are not for this system\n"
    "\n"
    "On a Wayland desktop ($WAYLAND_DISPLAY set) /s and -window run on the\n"
    "compositor itself unless -display or -fps is given; everything else needs\n"
    "an X display, which the compositor's XWayland gives.\n";

// Writes *window only on success, so a caller's value survives a refusal. Null text is refused
// too.
bool ParseWindowId(const char* text, uint32_t* window)
{
    if (!text)
        return false;
    int base = 10;
    // The prefix alone selects hexadecimal: "0x1f" gives 31, while a bare "1f" is read as decimal
    // and refused.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    uint32_t value;
    const char* end = ReadNumber(text, base, &value);
    // The number must reach the end of the text, so "12ab" is not taken as 12. Zero is refused
    // because it stands for no window, as in OwnWindowArgs.
    if (!end || *end != '\0' || value == 0)
        return false;
    *window = value;
    return true;
}

// "-display", "--display", or either with "=NAME" attached.
static bool IsDisplayOption(const char* arg, const char** attached)
{
    // One or two dashes are dropped; a third stays in the name and makes the comparison fail.
    const char* name = arg[0] == '-' ? (arg[1] == '-' ? arg + 2 : arg + 1) : nullptr;
    if (!name || std::strncmp(name, "display", 7) != 0)
        return false;
    // The character after the seven letters decides: "-display" leaves the name to the next
    // argument, "-display=:1" attaches ":1", and "-displays" is no match. "-display=" attaches an
    // empty string, which is not null and so still counts as a name.
    if (name[7] == '\0') {
        *attached = nullptr;
        return true;
    }
    if (name[7] != '=')
        return false;
    *attached = name + 8;
    return true;
}

// The arguments as a screen saver's line, -display and its name left out.
struct SaverLine {
    SaverArgs saver;
    bool tookDisplay;      // a -display was left out
    const char* display;   // the last name it gave, or null
    bool missingName;      // the last argument was -display, with no name
};

// Windows hands a program its arguments as one line; the saver's switches
// and handles never contain spaces, so joining with one loses nothing. What
// the reader skips may run over several arguments, and the first letter
// left decides whether the line is a screen saver's at all.
static SaverLine ReadAsSaverLine(int argc, const char* const* argv)
{
    SaverLine read = {};
    std::string line;
    // A flag rather than a test for an empty line, so that an empty first argument still gets its
    // separator.
    bool first = true;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* attached;
        if (IsDisplayOption(argv[i], &attached)) {
            // With several -display options the last name given wins.
            read.tookDisplay = true;
            if (attached)
                read.display = attached;
            else if (i + 1 < argc && argv[i + 1])
                read.display = argv[++i];
            else
                read.missingName = true;
            // Neither the option nor its name reaches the line, so their letters cannot be
            // mistaken for a switch: "-display :0 /s" leaves just "/s".
            continue;
        }
        if (!first)
            line += ' ';
        line += argv[i];
        first = false;
    }
    read.saver = ParseSaverArgs(line.c_str());
    return read;
}

// A saver's line, unless nothing but -display was given: that is a hack's
// line asking for a window of its own.
static bool IsSaverLine(const SaverLine& read)
{
    // With no arguments tookDisplay is false, so saverLetter alone decides. With "-display :0"
    // alone the letter is also '\0', but tookDisplay sends the line on to the options.
    return read.saver.saverLetter && !(read.tookDisplay && read.saver.letter == '\0');
}

enum OptionId {
    OPT_ROOT,
    OPT_WINDOW,
    OPT_WINDOW_ID,
    OPT_DISPLAY,
    OPT_FPS,
    OPT_IDLE,
    OPT_HELP,
    OPT_VERSION
};

struct OptionSpec {
    // Stored without dashes, so one entry serves both the one-dash and the two-dash spelling.
    const char* name;
    OptionId id;
    // Also the end of the error message, as in "-display needs a display name".
    const char* valueName;  // null: the option takes no value
};

static const OptionSpec OPTIONS[] = {
    {"root", OPT_ROOT, nullptr},          {"window", OPT_WINDOW, nullptr},
    {"window-id", OPT_WINDOW_ID, "a window id"},
    {"display", OPT_DISPLAY, "a display name"},
    {"fps", OPT_FPS, nullptr},            {"idle", OPT_IDLE, "a number of seconds"},
    {"h", OPT_HELP, nullptr},
    {"help", OPT_HELP, nullptr},          {"version", OPT_VERSION, nullptr},
};

// "-name", "--name", "-name=value" or "--name=value", as X programs take them.
static const OptionSpec* FindOption(const char* arg, const char** attached)
{
    *attached = nullptr;
    if (arg[0] != '-')
        return nullptr;
    const char* name = arg[1] == '-' ? arg + 2 : arg + 1;
    const char* equals = std::strchr(name, '=');
    // The length stops before any "=value": "-window-id=0x1f" is looked up by the nine characters
    // "window-id".
    size_t length = equals ? (size_t)(equals - name) : std::strlen(name);
    for (const OptionSpec& o : OPTIONS) {
        // Equal lengths are required first, so "window" cannot match "window-id", nor "h" match
        // "help", whatever the order of the table. The comparison is bounded because the name may
        // run on into "=value".
        if (std::strlen(o.name) == length && std::strncmp(name, o.name, length) == 0) {
            *attached = equals ? equals + 1 : nullptr;
            return &o;
        }
    }
    return nullptr;
}

// Each format takes exactly one string, as Garbled requires, and quotes at most 60 characters of
// it.
static const char* NotUnderstood(char first)
{
    if (first == '-')
        return "unknown option \"%.60s\"";
    if (first == '/')
        return "unknown switch \"%.60s\"";
    return "unexpected argument \"%.60s\"";
}

// The format must use one string and nothing else, since detail is all it is given. Taking args by
// value keeps what was read so far, such as the display, in the refused result.
static DaemonArgs Garbled(DaemonArgs args, const char* format, const char* detail)
{
    args.kind = DAEMON_HOST_GARBLED;
    std::snprintf(args.problem, sizeof args.problem, format, detail);
    return args;
}

// The idle watch's time, whole seconds from 1 to MAX_IDLE_SECONDS.
static bool ParseIdleSeconds(const char* text, uint32_t* seconds)
{
    uint32_t value;
    const char* end = ReadNumber(text, 10, &value);
    if (!end || *end != '\0' || value == 0 || value > MAX_IDLE_SECONDS)
        return false;
    *seconds = value;
    return true;
}

// Where the picture goes, once every option has been read.
static DaemonArgs ResolveTarget(DaemonArgs args, bool root, const char* windowId,
                                const char* hostEnv)
{
    // An explicit id is looked at first, so it wins over -root and the environment: "-root
    // -window-id 0x2a" draws into window 42.
    if (windowId) {
        if (!ParseWindowId(windowId, &args.window))
            return Garbled(args, "-window-id needs a window id in hex (0x...) or decimal, not \"%.60s\"",
                           windowId);
        args.kind = DAEMON_HOST_WINDOW;
        args.source = FROM_WINDOW_ID;
        args.idText = windowId;
        return args;
    }
    // The environment's window counts only with -root; without it, the program opens its own
    // window even if the variable is set.
    if (!root) {
        args.kind = DAEMON_HOST_OWN;
        return args;
    }
    // An empty variable is treated like an unset one.
    if (!hostEnv || !*hostEnv) {
        args.kind = DAEMON_HOST_ROOT;
        return args;
    }
    if (!ParseWindowId(hostEnv, &args.window)) {
        // Lets the caller tell a bad environment from a bad command line, as both come back
        // garbled.
        args.badEnvironment = true;
        return Garbled(args,
                       "XSCREENSAVER_WINDOW=\"%.60s\" is not a window id (hex 0x... or decimal)",
                       hostEnv);
    }
    args.kind = DAEMON_HOST_WINDOW;
    args.source = FROM_ENVIRONMENT;
    args.idText = hostEnv;
    return args;
}

DaemonArgs ParseDaemonArgs(int argc, const char* const* argv, const char* hostEnv)
{
    DaemonArgs args = {};
    // This kind stays in place for a saver's line, whose details are in args.saver.
    args.kind = DAEMON_HOST_NONE;
    SaverLine read = ReadAsSaverLine(argc, argv);
    if (IsSaverLine(read)) {
        // Needed only on this path; among the options, the loop below notices a missing value
        // itself.
        if (read.missingName)
            return Garbled(args, "%s", "-display needs a display name");
        args.saver = read.saver;
        args.display = read.display;
        return args;
    }
    bool root = false;
    const char* windowId = nullptr;
    const char* idle = nullptr;
    // Another option beside -idle, which runs the saver its own way.
    const char* beside = nullptr;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* attached;
        const OptionSpec* option = FindOption(argv[i], &attached);
        if (!option)
            return Garbled(args, NotUnderstood(argv[i][0]), argv[i]);
        const char* value = attached;
        // An attached value, even an empty one, is used as it stands; only without one is the next
        // argument consumed, whatever it looks like.
        if (option->valueName && !value) {
            if (i + 1 >= argc || !argv[i + 1]) {
                args.kind = DAEMON_HOST_GARBLED;
                std::snprintf(args.problem, sizeof args.problem, "-%s needs %s", option->name,
                              option->valueName);
                return args;
            }
            value = argv[++i];
        }
        if (!option->valueName && attached)
            return Garbled(args, "-%s takes no value", option->name);
        if (option->id != OPT_IDLE && option->id != OPT_HELP && option->id != OPT_VERSION)
            beside = argv[i];
        switch (option->id) {
        case OPT_ROOT:
            root = true;
            break;
        case OPT_WINDOW:
            // Undoes an earlier -root, so of these two the last one given wins.
            root = false;
            break;
        case OPT_WINDOW_ID:
            windowId = value;
            break;
        case OPT_DISPLAY:
            args.display = value;
            break;
        case OPT_FPS:
            args.showFps = true;
            break;
        case OPT_IDLE:
            idle = value;
            break;
        case OPT_HELP:
            // Returns at once, so arguments after it are not checked, while a bad one before it
            // has already ended the parse.
            args.kind = DAEMON_HOST_HELP;
            return args;
        case OPT_VERSION:
            args.kind = DAEMON_HOST_VERSION;
            return args;
        }
    }
    if (!idle)
        return ResolveTarget(args, root, windowId, hostEnv);
    // Checked after the loop so that order does not matter: "-fps -idle 60" and "-idle 60 -fps"
    // are both refused.
    if (beside)
        return Garbled(args, "-idle takes no other option, not \"%.60s\"", beside);
    if (!ParseIdleSeconds(idle, &args.idleSeconds)) {
        args.kind = DAEMON_HOST_GARBLED;
        // Written out here because the message needs a number as well as a string, which Garbled
        // cannot pass.
        std::snprintf(args.problem, sizeof args.problem,
                      "-idle needs a number of seconds from 1 to %u, not \"%.60s\"",
                      MAX_IDLE_SECONDS, idle);
        return args;
    }
    args.kind = DAEMON_HOST_IDLE;
    return args;
}

// Zero means the window could not be created: that is reported and refused arguments are returned.
// Any other id is handled as a preview inside that window.
SaverArgs OwnWindowArgs(uint32_t window)
{
    if (window)
        return PreviewArgs(window);
    ReportLine("cannot create a window of its own");
    return RefusedArgs();
}
