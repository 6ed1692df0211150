/*
 * Builds the table through which the portable code reaches the Wayland functions for windows,
 * events, input and GL. It starts as a copy of the null driver's table, and the assignments
 * replace the entries this platform answers itself.
 */
#include "platform/wayland/wayland_driver.h"

#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_events.h"
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_window.h"

// Grabs, the foreground, other clients' windows and dialogs are the
// compositor's and no client's: the null driver's answers stand.
static UserDriver WaylandDriver()
{
    UserDriver d = NULL_USER_DRIVER;
    d.createWindow = WaylandCreateWindow;
    d.destroyWindow = WaylandDestroyWindow;
    d.showWindow = WaylandShowWindow;
    d.setWindowPos = WaylandSetWindowPos;
    d.resizeWindow = WaylandResizeWindow;
    d.windowExists = WaylandWindowExists;
    d.getClientRect = WaylandClientRect;
    d.getSystemMetrics = WaylandGetSystemMetrics;
    d.processEvents = WaylandProcessEvents;
    d.waitForEvents = WaylandWaitForEvents;
    d.getCursorPos = WaylandGetCursorPos;
    d.setWindowCursor = WaylandSetWindowCursor;
    d.clientToScreen = WaylandClientToScreen;
    // The GL entries build on each other: choosing a format sets EGL up, setting it marks the
    // window's record, a context needs that mark, and swapping needs the surface made by
    // makeCurrent.
    d.choosePixelFormat = WaylandChoosePixelFormat;
    d.setPixelFormat = WaylandSetPixelFormat;
    d.createContext = WaylandCreateContext;
    d.makeCurrent = WaylandMakeCurrent;
    d.deleteContext = WaylandDeleteContext;
    d.swapBuffers = WaylandSwapBuffers;
    return d;
}

const UserDriver WAYLAND_DRIVER = WaylandDriver();
