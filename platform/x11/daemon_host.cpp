#include "platform/x11/x11_daemon.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_trap.h"
#include "platform/x11/x11_windows.h"

#include <cstdio>
#include <cstdlib>

bool FollowHostSize = false;

// Every window of ours fills its parent, so all of them below the host take
// the host's size. The request is made even where the recorded size already
// matches: that record follows the server's notices, which may still be on
// their way for a size asked for a moment ago.
static void ResizeInside(HWND parent, int width, int height)
{
    for (WindowRecord& r : Windows) {
        if (r.xid == None || r.parent != parent || r.destroying)
            continue;
        XResizeWindow(X11Display(), r.xid, (unsigned)width, (unsigned)height);
        ResizeInside(X11Handle(r.xid), width, height);
    }
}

void X11FollowHost(Window host, int width, int height)
{
    if (!FollowHostSize || width <= 0 || height <= 0 || X11FindWindow(X11Handle(host)))
        return;
    X11BeginTrap();
    ResizeInside(X11Handle(host), width, height);
    X11EndTrap();
}

bool ResolveDaemonHost(int argc, const char* const* argv, char* line, size_t size)
{
    DaemonArgs args = ParseDaemonArgs(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    switch (args.kind) {
    case DAEMON_HOST_NONE:
        return false;
    case DAEMON_HOST_GARBLED:
        std::fprintf(stderr, "wirlo: %s\n", args.problem);
        std::snprintf(line, size, "/p");
        return true;
    case DAEMON_HOST_ROOT:
        args.window = (uint32_t)DefaultRootWindow(X11Display());
        break;
    case DAEMON_HOST_WINDOW:
        break;
    }
    std::snprintf(line, size, "/p %u", (unsigned)args.window);
    FollowHostSize = true;
    return true;
}
