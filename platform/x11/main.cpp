// The process entry on X11: what Windows does before a program's WinMain.
#include "platform/win32.h"
#include "platform/x11/x11_daemon.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_queue.h"
#include "platform/x11/x11_trap.h"

#include <string>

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

int main(int argc, char** argv)
{
    X11InstallErrorHandlers();
    Display* display = X11Display();
    X11InstallSignalHandlers();
    std::string commandLine = JoinArguments(argc, argv);
    char daemonLine[32];
    if (ResolveDaemonHost(argc, argv, daemonLine, sizeof daemonLine))
        commandLine = daemonLine;
    static char moduleToken;
    int result = WinMain((HINSTANCE)&moduleToken, nullptr, &commandLine[0], SW_SHOW);
    XCloseDisplay(display);
    return result;
}
