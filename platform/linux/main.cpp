// The process entry on Linux, above both drivers: what Windows does before
// a screen saver runs, the command line read once into what it asks for,
// the answers that need no window system, and then the first window system
// that takes the line, its driver and the library's run.
#include "platform/daemon_args.h"
#include "platform/idle/idle_watch.h"
#include "platform/linux/process_limits.h"
#include "platform/report.h"
#include "platform/scrnsave.h"
#include "platform/user/driver_services.h"
#include "platform/wayland/wayland_driver.h"
#include "platform/win32.h"
#include "platform/window_system.h"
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
// or the window system's connection. Each closed one is held by /dev/null,
// opened the other way round, so that using it fails as using a closed one
// would.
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

// What needs no window system: the usage, the version, a hack option that cannot
// be honoured (one line saying why, then the usage's first line), and a
// screen saver's line that the library refuses before it asks the window
// system for anything. Returns true, with the exit status, if one of them
// was the answer.
static bool AnswerWithoutWindowSystem(const DaemonArgs& args, int* status)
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

// The window systems, in the order they are tried: the first that
// connects for the line runs it, as GLFW picks a platform. Wayland runs
// only what it can run natively, and takes nothing it cannot connect for;
// X takes the rest, or says why it cannot.
static const WindowSystem* const WINDOW_SYSTEMS[] = {&WAYLAND_WINDOW_SYSTEM, &X11_WINDOW_SYSTEM};

static int RunOn(const WindowSystem& system, const DaemonArgs& args)
{
    UseDriver(system.driver);
    int status = RunScreenSaver(Module(), system.resolveHost(args));
    system.disconnect();
    USER_SERVICES.endBySignal();
    return status;
}

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    if (!USER_SERVICES.installSignalHandlers()) {
        SayNoSignalPipe(errno);
        return 1;
    }
    DaemonArgs args = ParseDaemonArgs(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    int status;
    if (AnswerWithoutWindowSystem(args, &status))
        return status;
    if (args.kind == DAEMON_HOST_IDLE) {
        status = IdleWatch(args.idleSeconds, USER_SERVICES.signalPipe());
        USER_SERVICES.endBySignal();
        return status;
    }
    if (TooFewDescriptors())
        return 1;
    FitRenderThreadsToLimits();
    for (const WindowSystem* system : WINDOW_SYSTEMS) {
        switch (system->connect(args)) {
        case WINDOW_SYSTEM_CONNECTED:
            return RunOn(*system, args);
        case WINDOW_SYSTEM_REFUSES:
            USER_SERVICES.endBySignal();
            return 1;
        case WINDOW_SYSTEM_PASSES:
            break;
        }
    }
    return 1;
}
