#include "platform/x11/daemon_host.h"

#include "platform/x11/x11_display.h"

#include <cstdio>
#include <cstdlib>

bool FollowHostSize = false;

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
