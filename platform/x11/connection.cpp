#include "platform/x11/connection.h"

#include "platform/report.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/fps_overlay.h"

#include <cstdlib>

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

WindowSystemAnswer X11Connect(const DaemonArgs& args)
{
    X11CatchLostServer();
    if (!X11OpenDisplay(args.display)) {
        SayDisplayUnreachable(args.display);
        return WINDOW_SYSTEM_REFUSES;
    }
    X11InstallErrorHandlers();
    X11ShowFpsLine(args.showFps);
    return WINDOW_SYSTEM_CONNECTED;
}

void X11Disconnect()
{
    X11CloseDisplay();
    X11ShowFpsLine(false);
}
