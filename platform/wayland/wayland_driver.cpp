#include "platform/wayland/wayland_driver.h"

#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_events.h"
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_one_saver.h"
#include "platform/wayland/wayland_window.h"

// Grabs, the foreground, other clients' windows and dialogs are the
// compositor's and no client's: the null driver's answers stand, but for
// the one other window a process of ours can have on the display, a
// running saver's (wayland_one_saver.h).
static UserDriver WaylandDriver()
{
    UserDriver d = NULL_USER_DRIVER;
    d.createWindow = WaylandCreateWindow;
    d.destroyWindow = WaylandDestroyWindow;
    d.showWindow = WaylandShowWindow;
    d.setWindowPos = WaylandSetWindowPos;
    d.windowExists = WaylandWindowExists;
    d.getClientRect = WaylandClientRect;
    d.getSystemMetrics = WaylandGetSystemMetrics;
    d.findWindow = WaylandFindWindow;
    d.setForegroundWindow = WaylandSetForegroundWindow;
    d.processEvents = WaylandProcessEvents;
    d.waitForEvents = WaylandWaitForEvents;
    d.getCursorPos = WaylandGetCursorPos;
    d.setWindowCursor = WaylandSetWindowCursor;
    d.clientToScreen = WaylandClientToScreen;
    d.glDepthBits = WaylandGlDepthBits;
    d.createContext = WaylandCreateContext;
    d.makeCurrent = WaylandMakeCurrent;
    d.deleteContext = WaylandDeleteContext;
    d.swapBuffers = WaylandSwapBuffers;
    return d;
}

const UserDriver WAYLAND_DRIVER = WaylandDriver();

// /s and -window run on the compositor itself where no X display is named;
// whatever names or needs X windows (a preview, a daemon's window, the
// dialog) and the frame rate's line, drawn with X fonts, are left to X
// (XWayland).
static bool RunsNatively(const DaemonArgs& args)
{
    if (args.display || args.showFps)
        return false;
    if (args.kind == DAEMON_HOST_OWN)
        return true;
    return args.kind == DAEMON_HOST_NONE && args.saver.mode == SAVER_MODE_FULL_SCREEN;
}

static WindowSystemAnswer Connect(const DaemonArgs& args)
{
    switch (RunsNatively(args) ? WaylandConnect() : WAYLAND_ABSENT) {
    case WAYLAND_CONNECTED:
        return WINDOW_SYSTEM_CONNECTED;
    case WAYLAND_REFUSED:
        return WINDOW_SYSTEM_REFUSES;
    default:
        return WINDOW_SYSTEM_PASSES;
    }
}

// -window's own window hosts the preview, as X's does; /s runs as read.
static SaverArgs ResolveHost(const DaemonArgs& args)
{
    if (args.kind != DAEMON_HOST_OWN)
        return args.saver;
    return OwnWindowArgs((uint32_t)(uintptr_t)WaylandCreateOwnWindow());
}

const WindowSystem WAYLAND_WINDOW_SYSTEM = {Connect, ResolveHost, WaylandDisconnect,
                                            &WAYLAND_DRIVER};
