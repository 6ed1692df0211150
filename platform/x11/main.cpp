// The process entry on Linux: what Windows does before a screen saver runs,
// the command line read once into what it asks for, the answers that need
// no display, and then the window system, its driver and the library's run.
#include "platform/daemon_args.h"
#include "platform/idle/idle_watch.h"
#include "platform/report.h"
#include "platform/scrnsave.h"
#include "platform/user/driver_services.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_window.h"
#include "platform/win32.h"
#include "platform/x11/daemon_host.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/fps_overlay.h"
#include "platform/x11/process_limits.h"
#include "platform/x11/x11_driver.h"
#include "wirlo_version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

// A parent may start us with stdin, stdout or stderr closed. The first
// descriptors we open would then take those numbers, and whatever writes to
// stderr (Mesa's diagnostics, our own lines) would land in the signal pipe
// or the X connection. Each closed one is held by /dev/null, opened the
// other way round, so that using it fails as using a closed one would.
static void HoldClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number, which is fd: those below it are open.
        if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) < 0)
            return;
    }
}

// The module instance the library records; the subset needs only that it
// is not null.
static HINSTANCE Module()
{
    static char moduleToken;
    return (HINSTANCE)&moduleToken;
}

// An answer that did not reach its reader is no success: a full disk, a
// closed stdout or a reader gone away each give 1 and say so, where stderr
// can still take it.
static int Answer(const char* text, const char* what)
{
    std::fputs(text, stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    ReportLine("cannot write the %s: %s", what, std::strerror(errno));
    return 1;
}

// What needs no display: the usage, the version, a hack option that cannot
// be honoured (one line saying why, then the usage's first line), and a
// screen saver's line that the library refuses before it asks the window
// system for anything. Returns true, with the exit status, if one of them
// was the answer.
static bool AnswerWithoutDisplay(const DaemonArgs& args, int* status)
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
    case DAEMON_HOST_NONE:
        if (!args.saver.refusal[0])
            return false;
        ReportLine("%s", args.saver.refusal);
        *status = RunScreenSaver(Module(), args.saver);
        return true;
    default:
        return false;
    }
}

// The X display named by -display (name) or $DISPLAY (null) could not be
// opened: one line on stderr, saying how to name one where none is set.
static void SayDisplayUnreachable(const char* name)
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

// /s and -window run on the Wayland compositor itself where it runs the
// session and no X display is named; whatever names or needs X windows (a
// preview, a daemon's window, the dialog) and the frame rate's line, drawn
// with X fonts, use X.
static bool RunsNatively(const DaemonArgs& args)
{
    if (args.display || args.showFps)
        return false;
    if (args.kind == DAEMON_HOST_OWN)
        return true;
    return args.kind == DAEMON_HOST_NONE && args.saver.mode == SAVER_MODE_FULL_SCREEN;
}

static int RunOnWayland(const DaemonArgs& args)
{
    UseDriver(&WAYLAND_DRIVER);
    SaverArgs run = args.saver;
    if (args.kind == DAEMON_HOST_OWN) {
        HWND host = WaylandCreateOwnWindow();
        if (!host)
            ReportLine("cannot create a window of its own");
        run = host ? PreviewArgs((uint32_t)(uintptr_t)host) : RefusedArgs();
    }
    int status = RunScreenSaver(Module(), run);
    WaylandDisconnect();
    USER_SERVICES.endBySignal();
    return status;
}

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    if (!USER_SERVICES.installSignalHandlers()) {
        X11SayNoSignalPipe(errno);
        return 1;
    }
    DaemonArgs args = ParseDaemonArgs(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    int status;
    if (AnswerWithoutDisplay(args, &status))
        return status;
    if (args.kind == DAEMON_HOST_IDLE) {
        status = IdleWatch(args.idleSeconds, USER_SERVICES.signalPipe());
        USER_SERVICES.endBySignal();
        return status;
    }
    if (X11TooFewDescriptors())
        return 1;
    X11FitRenderThreadsToLimits();
    if (RunsNatively(args) && WaylandConnect())
        return RunOnWayland(args);
    X11CatchLostServer();
    if (!X11OpenDisplay(args.display)) {
        SayDisplayUnreachable(args.display);
        return 1;
    }
    X11InstallErrorHandlers();
    X11ShowFps = args.showFps;
    UseDriver(&X11_DRIVER);
    status = RunScreenSaver(Module(), X11ResolveHost(args));
    X11CloseDisplay();
    USER_SERVICES.endBySignal();
    return status;
}
