#include "platform/x11/daemon_host.h"

#include "platform/report.h"
#include "platform/saver_args.h"
#include "platform/x11/desktop_window.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/native_window.h"
#include "platform/x11/own_window.h"

#include <cstdio>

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

// Another client's window that passed the id check, watched from before
// anything reads its size: whatever change comes after that read then
// arrives as an event, which waits in the queue until the windows it
// resizes exist.
static void TakeHost(Window host)
{
    X11WatchHost(X11Handle(host));
}

static Window DesktopHost()
{
    Window host = X11CreateDesktopWindow();
    if (host == None)
        ReportLine("cannot create a window on the desktop");
    return host;
}

// The root handed over as a host is the desktop: the preview goes into the
// window that -root makes there. Any other window that passed the check is
// the host.
static Window CheckedHost(Window window)
{
    if (window == DefaultRootWindow(X11Display()))
        return DesktopHost();
    TakeHost(window);
    return window;
}

// The host a hack's line names, found or made; None if there is none, and
// then it has been said why.
static Window HackHost(const DaemonArgs& args)
{
    switch (args.kind) {
    case DAEMON_HOST_ROOT:
        return DesktopHost();
    case DAEMON_HOST_WINDOW:
        if (const char* problem = X11HostProblem(args.window)) {
            ReportLine("%s%s: %s", SourceName(args.source), args.idText, problem);
            return None;
        }
        return CheckedHost(args.window);
    default:
        return None;
    }
}

// The screen saver's own line: a preview's window is checked, and then
// taken as a hack's is.
static Window SaverLineHost(const SaverArgs& saver)
{
    if (const char* problem = X11HostProblem(saver.window)) {
        ReportLine("/%c %u: %s", saver.letter, (unsigned)saver.window, problem);
        return None;
    }
    return CheckedHost(saver.window);
}

SaverArgs X11ResolveHost(const DaemonArgs& args)
{
    if (args.kind == DAEMON_HOST_NONE && args.saver.mode != SAVER_MODE_PREVIEW)
        return args.saver;
    if (args.kind == DAEMON_HOST_OWN)
        return OwnWindowArgs((uint32_t)X11CreateOwnWindow());
    Window host = args.kind == DAEMON_HOST_NONE ? SaverLineHost(args.saver) : HackHost(args);
    return host == None ? RefusedArgs() : PreviewArgs((uint32_t)host);
}
