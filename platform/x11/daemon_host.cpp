/*
 * Acts on a parsed command line: it answers help, version and refusals without a display, and
 * turns the other requests into a preview line, "/p ID", naming a host window that was checked or
 * created here. A saver's own /p line gets the same check through ExplainSaverLine, while
 * ResolveRootPreview replaces the root window with a desktop window. A host from outside is kept
 * in CheckedHost and watched, and FollowHostSize then lets X11FollowHost pass its new sizes to the
 * windows inside. All but the answers and SayDisplayUnreachable need the display to be open.
 */
#include "platform/x11/daemon_host.h"

#include "platform/report.h"
#include "platform/saver_args.h"
#include "platform/user/window.h"
#include "platform/x11/desktop_window.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/native_window.h"
#include "platform/x11/own_window.h"
#include "platform/x11/screen.h"
#include "wirlo_version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool FollowHostSize = false;

// The host window that passed the id check, if any.
static Window CheckedHost = None;

// Watched from before anything reads its size: whatever change comes after
// that read then arrives as an event, which waits in the queue until the
// windows it resizes exist.
static void TakeHost(Window host)
{
    CheckedHost = host;
    X11WatchHost(X11Handle(host));
    FollowHostSize = true;
}

void X11FollowHost(Window host, int width, int height)
{
    if (!FollowHostSize)
        return;
    X11LimitToScreen(&width, &height);
    // One trap for all the windows inside: the host may be going.
    X11BeginTrap();
    UserWindowHostResized(X11Handle(host), width, height);
    X11EndTrap();
}

// An answer that did not reach its reader is no success: a full disk, a
// closed stdout or a reader gone away each give 1 and say so, where stderr
// can still take it.
static int Answer(const char* text, const char* what)
{
    std::fputs(text, stdout);
    // fputs may do no more than fill the buffer, so a failure can first show at the flush; ferror
    // also catches one that came before it.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    ReportLine("cannot write the %s: %s", what, std::strerror(errno));
    return 1;
}

// True means the line has been dealt with and *status is set: 0 or 1 from Answer, 255 for a
// refused line. For the other kinds *status is left untouched.
bool AnswerWithoutDisplay(const DaemonArgs& args, int* status)
{
    switch (args.kind) {
    case DAEMON_HOST_HELP:
        *status = Answer(USAGE_TEXT, "usage");
        return true;
    case DAEMON_HOST_VERSION: {
        char line[64];
        std::snprintf(line, sizeof line, "wirlo %s\n", WIRLO_VERSION);
        *status = Answer(line, "version");
        return true;
    }
    case DAEMON_HOST_GARBLED:
        // The usage helps only where the command line is at fault.
        if (args.badEnvironment)
            ReportLine("%s", args.problem);
        else
            ReportLine("%s\n%s", args.problem, USAGE_SYNOPSIS);
        *status = 255;
        return true;
    default:
        return false;
    }
}

// An empty $DISPLAY counts as unset, but neither matters once a name was given: then the name is
// reported, with the server's own words if there are any.
void SayDisplayUnreachable(const char* name)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // On a Wayland desktop what needs X windows needs the compositor's XWayland.
    if (!name && (!display || !*display) && wayland && *wayland)
        ReportLine("$DISPLAY is not set, and this needs an X display (on a Wayland desktop, "
                   "its XWayland); -display NAME names the X display to use");
    else if (!name && (!display || !*display))
        ReportLine("$DISPLAY is not set; -display NAME names the X display to use");
    else if (X11DisplayRefusal()[0])
        ReportLine("cannot open X display \"%s\": the server says \"%s\"", XDisplayName(name),
                   X11DisplayRefusal());
    else
        ReportLine("cannot open X display \"%s\"", XDisplayName(name));
}

// XGetGeometry takes any drawable, XGetWindowAttributes only windows. An id that passes here after
// failing there is therefore a pixmap.
static bool HasGeometry(Display* display, Drawable drawable)
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    X11BeginTrap();
    Status ok = XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth);
    // X11EndTrap comes first, so that a failed request cannot make && skip it and leave the trap
    // open.
    return X11EndTrap() == 0 && ok;
}

// Null means the window can be the host. Otherwise the text is for the end of a message, and
// should be used before the next call, which may write over it.
const char* X11HostProblem(Window window)
{
    Display* display = X11Display();
    XWindowAttributes attributes;
    X11BeginTrap();
    Status ok = XGetWindowAttributes(display, window, &attributes);
    if (X11EndTrap() != 0 || !ok)
        return HasGeometry(display, window) ? "it is a pixmap, not a window"
                                            : "there is no window with that id";
    if (attributes.c_class == InputOnly)
        return "it is an InputOnly window, which cannot show a picture";
    int screen = XScreenNumberOfScreen(attributes.screen);
    if (screen != DefaultScreen(display)) {
        static char problem[128];
        std::snprintf(problem, sizeof problem,
                      "it is on screen %d, and wirlo draws on screen %d of \"%s\"", screen,
                      DefaultScreen(display), DisplayString(display));
        return problem;
    }
    return nullptr;
}

// The id as written follows directly, giving "XSCREENSAVER_WINDOW=0x1a: ..." or "-window-id 0x1a:
// ...".
static const char* SourceName(WindowSource source)
{
    return source == FROM_ENVIRONMENT ? "XSCREENSAVER_WINDOW=" : "-window-id ";
}

static Window DesktopHost()
{
    Window host = X11CreateDesktopWindow();
    if (host == None)
        ReportLine("cannot create a window on the desktop");
    return host;
}

static bool IsRoot(Window window)
{
    return window == DefaultRootWindow(X11Display());
}

static void WritePreviewLine(Window host, char* line, size_t size)
{
    // The failure has already been reported; the line stays a preview's but names no window.
    if (host == None) {
        std::snprintf(line, size, "/p");
        return;
    }
    // /p reads its id in decimal, so a host given as 0x1a is written "/p 26".
    std::snprintf(line, size, "/p %lu", (unsigned long)host);
    FollowHostSize = true;
}

void ResolveDaemonHost(const DaemonArgs& args, char* line, size_t size)
{
    Window host = None;
    switch (args.kind) {
    case DAEMON_HOST_ROOT:
        host = DesktopHost();
        break;
    case DAEMON_HOST_OWN:
        host = X11CreateOwnWindow();
        if (host == None)
            ReportLine("cannot create a window of its own");
        break;
    case DAEMON_HOST_WINDOW:
        // Checked before IsRoot, which knows only the default screen's root: the root of another
        // screen is refused here and not taken for the desktop.
        if (const char* problem = X11HostProblem(args.window)) {
            ReportLine("%s%s: %s", SourceName(args.source), args.idText, problem);
        } else if (IsRoot(args.window)) {
            // A window made here does not go through TakeHost, so CheckedHost stays None.
            host = DesktopHost();
        } else {
            host = args.window;
            TakeHost(host);
        }
        break;
    default:
        break;
    }
    WritePreviewLine(host, line, size);
}

// Reports what is wrong but leaves the line as it is. Only a host without a problem is watched and
// remembered.
void ExplainSaverLine(const char* commandLine)
{
    SaverArgs args = ParseSaverArgs(commandLine);
    if (args.refusal[0]) {
        ReportLine("%s", args.refusal);
    } else if (args.mode == SAVER_MODE_PREVIEW) {
        // The root is no host: ResolveRootPreview puts the desktop there.
        if (const char* problem = X11HostProblem(args.window))
            ReportLine("/%c %u: %s", args.letter, (unsigned)args.window, problem);
        else if (!IsRoot(args.window))
            TakeHost(args.window);
    }
}

bool ResolveRootPreview(const char* commandLine, char* line, size_t size)
{
    SaverArgs args = ParseSaverArgs(commandLine);
    // On false, line is not written, and the caller's own command line still holds.
    if (args.refusal[0] || args.mode != SAVER_MODE_PREVIEW || !IsRoot(args.window))
        return false;
    // If no desktop window can be made, line becomes a bare "/p" and the result is still true.
    WritePreviewLine(DesktopHost(), line, size);
    return true;
}

// Asks the server again, since the host may be destroyed at any time after its check. False where
// no host was taken.
bool X11HostGoneSinceCheck()
{
    return CheckedHost != None && !X11WindowExists(CheckedHost);
}
