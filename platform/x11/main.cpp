// The process entry on X11: what Windows does before a program's WinMain,
// and what an X screen-saver hack's command line asks for, resolved first.
#include "platform/scrnsave.h"
#include "platform/user/signals.h"
#include "platform/win32.h"
#include "platform/x11/daemon_args.h"
#include "platform/x11/daemon_host.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/fps_overlay.h"
#include "platform/x11/x11_driver.h"

#include <cstdio>
#include <cstdlib>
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
    InstallSignalHandlers();
    DaemonArgs args = ParseDaemonArgs(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    int status;
    if (AnswerWithoutDisplay(args, &status))
        return status;
    X11CatchLostServer();
    if (!X11OpenDisplay(args.display)) {
        std::fprintf(stderr, "wirlo: cannot open X display \"%s\"\n", XDisplayName(args.display));
        return 1;
    }
    X11InstallErrorHandlers();
    X11ShowFps = args.showFps;
    UseDriver(&X11_DRIVER);
    std::string commandLine = JoinArguments(argc, argv);
    if (args.kind == DAEMON_HOST_NONE) {
        ExplainSaverLine(commandLine.c_str());
    } else {
        char hackLine[32];
        ResolveDaemonHost(args, hackLine, sizeof hackLine);
        commandLine = hackLine;
    }
    static char moduleToken;
    int result = WinMain((HINSTANCE)&moduleToken, nullptr, &commandLine[0], SW_SHOW);
    if (result == -1 && X11HostGoneSinceCheck())
        result = 0;
    X11CloseDisplay();
    EndBySignal();
    return result;
}
