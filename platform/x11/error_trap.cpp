#include "platform/x11/error_trap.h"

#include "platform/report.h"
#include "platform/x11/display.h"

#include <GL/glx.h>
#include <cstdio>
#include <unistd.h>

static int TrapDepth;
static int TrappedError;
static XErrorHandler OuterHandler;

static int OnTrappedError(Display*, XErrorEvent* error)
{
    if (!TrappedError)
        TrappedError = error->error_code;
    return 0;
}

void X11BeginTrap()
{
    if (TrapDepth++ > 0)
        return;
    Display* display = X11Display();
    XSync(display, False);
    TrappedError = 0;
    OuterHandler = XSetErrorHandler(OnTrappedError);
}

int X11EndTrap()
{
    XSync(X11Display(), False);
    int error = TrappedError;
    if (--TrapDepth == 0)
        XSetErrorHandler(OuterHandler);
    return error;
}

bool X11WindowExists(Window window)
{
    if (window == None)
        return false;
    XWindowAttributes attributes;
    X11BeginTrap();
    Status ok = XGetWindowAttributes(X11Display(), window, &attributes);
    return X11EndTrap() == 0 && ok;
}

// GLX's own errors for "that drawable is gone", as offsets from its first
// error code, which is looked up before any error can arrive: a handler
// must not talk to the server.
static int GlxErrorBase;
enum {
    GLX_BAD_DRAWABLE = 2,
    GLX_BAD_CURRENT_WINDOW = 5,
    GLX_BAD_CURRENT_DRAWABLE = 11,
    GLX_BAD_WINDOW = 12,
};

static bool IsGlxVanishedDrawable(int code)
{
    if (GlxErrorBase <= 0)
        return false;
    int glxError = code - GlxErrorBase;
    return glxError == GLX_BAD_DRAWABLE || glxError == GLX_BAD_CURRENT_WINDOW ||
           glxError == GLX_BAD_CURRENT_DRAWABLE || glxError == GLX_BAD_WINDOW;
}

// Outside a trap: a host window, or a drawable under it, can be destroyed
// by its owner between any two of our requests, and that is no fault of
// ours. Every other error is, and says so.
static int OnError(Display* display, XErrorEvent* error)
{
    int code = error->error_code;
    if (code == BadWindow || code == BadDrawable || IsGlxVanishedDrawable(code))
        return 0;
    char text[160];
    XGetErrorText(display, code, text, sizeof text);
    ReportLine("X error: %s (request %d.%d)", text, error->request_code, error->minor_code);
    return 0;
}

// Xlib calls this from the middle of whatever call found the connection
// gone, and it ends the process there with _exit: its line goes out in one
// write(2), past stdio, rather than through ReportLine; to stderr itself,
// also where XOpenDisplay found it gone.
static int OnLostServer(Display*)
{
    static const char message[] = "wirlo: lost the connection to the X server\n";
    if (write(X11StandardError(), message, sizeof message - 1) < 0) {
    }
    _exit(1);
}

void X11CatchLostServer()
{
    XSetIOErrorHandler(OnLostServer);
}

void X11InstallErrorHandlers()
{
    XSetIOErrorHandler(OnLostServer);
    XSetErrorHandler(OnError);
    int eventBase;
    if (!glXQueryExtension(X11Display(), &GlxErrorBase, &eventBase))
        GlxErrorBase = 0;
}
