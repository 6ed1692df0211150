// The process entry on Linux: what Windows does before a program's WinMain,
// and what an X screen-saver hack's command line asks for, resolved first.
#include "platform/saver_args.h"
#include "platform/scrnsave.h"
#include "platform/report.h"
#include "platform/user/driver_services.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/wayland/wayland_window.h"
#include "platform/win32.h"
#include "platform/x11/daemon_args.h"
#include "platform/x11/daemon_host.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/fps_overlay.h"
#include "platform/x11/process_limits.h"
#include "platform/x11/x11_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>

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

// Windows hands WinMain the arguments as one line; the saver's switches and
// handles never contain spaces, so joining with one loses nothing.
static std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

// The library refuses a password request, and a line it cannot read, before
// it asks the window system for anything: those need no display.
static bool NeedsDisplay(const DaemonArgs& args, const std::string& commandLine)
{
    if (args.kind != DAEMON_HOST_NONE)
        return true;
    return ParseSaverArgs(commandLine.c_str()).refusal[0] == '\0';
}

// /s and -window run on the Wayland compositor itself where it runs the
// session and no X display is named; whatever names or needs X windows (a
// preview, a daemon's window, the dialog) and the frame rate's line, drawn
// with X fonts, use X.
static bool RunsNatively(const DaemonArgs& args, const std::string& commandLine)
{
    if (args.display || args.showFps)
        return false;
    if (args.kind == DAEMON_HOST_OWN)
        return true;
    return args.kind == DAEMON_HOST_NONE &&
           ParseSaverArgs(commandLine.c_str()).mode == SAVER_MODE_FULL_SCREEN;
}

static int RunOnWayland(const DaemonArgs& args, std::string commandLine)
{
    static char moduleToken;
    UseDriver(&WAYLAND_DRIVER);
    if (args.kind == DAEMON_HOST_OWN) {
        HWND host = WaylandCreateOwnWindow();
        if (!host)
            ReportLine("cannot create a window of its own");
        commandLine = host ? "/p " + std::to_string((unsigned long)(uintptr_t)host) : "/p";
    }
    int result = WinMain((HINSTANCE)&moduleToken, nullptr, &commandLine[0], SW_SHOW);
    WaylandDisconnect();
    USER_SERVICES.endBySignal();
    return result;
}

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    if (!USER_SERVICES.installSignalHandlers()) {
        X11SayNoSignalPipe(errno);
        return 1;
    }
    DaemonArgs args = ReadCommandLine(&argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    int status;
    if (AnswerWithoutDisplay(args, &status))
        return status;
    static char moduleToken;
    std::string commandLine = JoinArguments(argc, argv);
    if (!NeedsDisplay(args, commandLine)) {
        ExplainSaverLine(commandLine.c_str());
        return WinMain((HINSTANCE)&moduleToken, nullptr, &commandLine[0], SW_SHOW);
    }
    if (X11TooFewDescriptors())
        return 1;
    X11FitRenderThreadsToLimits();
    if (RunsNatively(args, commandLine) && WaylandConnect())
        return RunOnWayland(args, commandLine);
    X11CatchLostServer();
    if (!X11OpenDisplay(args.display)) {
        SayDisplayUnreachable(args.display);
        return 1;
    }
    X11InstallErrorHandlers();
    X11ShowFps = args.showFps;
    UseDriver(&X11_DRIVER);
    if (args.kind == DAEMON_HOST_NONE) {
        ExplainSaverLine(commandLine.c_str());
        char desktopLine[32];
        if (ResolveRootPreview(commandLine.c_str(), desktopLine, sizeof desktopLine))
            commandLine = desktopLine;
    } else {
        char hackLine[32];
        ResolveDaemonHost(args, hackLine, sizeof hackLine);
        commandLine = hackLine;
    }
    int result = WinMain((HINSTANCE)&moduleToken, nullptr, &commandLine[0], SW_SHOW);
    if (result == -1 && X11HostGoneSinceCheck())
        result = 0;
    X11CloseDisplay();
    USER_SERVICES.endBySignal();
    return result;
}
