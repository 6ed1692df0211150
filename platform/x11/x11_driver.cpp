/*
 * Gathers the X11 layer's functions into the table through which the portable half calls them.
 * X11Driver fills a copy of the null driver once, during static initialisation, and the result
 * stays constant as X11_DRIVER. X11_WINDOW_SYSTEM joins that table to the functions that connect,
 * resolve the host and disconnect.
 */
#include "platform/x11/x11_driver.h"

#include "platform/x11/connection.h"
#include "platform/x11/daemon_host.h"
#include "platform/x11/dialog.h"
#include "platform/x11/find_window.h"
#include "platform/x11/foreground.h"
#include "platform/x11/glx.h"
#include "platform/x11/input.h"
#include "platform/x11/native_window.h"
#include "platform/x11/screen.h"
#include "platform/x11/x_events.h"

static UserDriver X11Driver()
{
    // Starting from the null driver means that an entry not assigned below keeps that driver's
    // value instead of being left uninitialised.
    UserDriver d = NULL_USER_DRIVER;
    d.createWindow = X11CreateWindow;
    d.destroyWindow = X11DestroyWindow;
    d.showWindow = X11ShowWindow;
    d.takeInput = X11TakeInput;
    d.releaseInput = X11ReleaseInput;
    d.setWindowPos = X11SetWindowPos;
    d.windowExists = X11NativeWindowExists;
    d.getClientRect = X11ForeignClientRect;
    d.findWindow = X11FindWindow;
    d.setForegroundWindow = X11SetForegroundWindow;
    d.getForegroundWindow = X11GetForegroundWindow;
    d.getSystemMetrics = X11GetSystemMetrics;
    d.processEvents = X11ProcessEvents;
    d.waitForEvents = X11WaitForEvents;
    d.getCursorPos = X11GetCursorPos;
    d.setWindowCursor = X11SetWindowCursor;
    d.clientToScreen = X11ClientToScreen;
    d.createDialogFont = X11CreateDialogFont;
    d.deleteDialogFont = X11DeleteDialogFont;
    d.getTextExtent = X11GetTextExtent;
    d.createDialogWindow = X11CreateDialogWindow;
    d.showDialogWindow = X11ShowDialogWindow;
    d.destroyDialogWindow = X11DestroyDialogWindow;
    d.drawDialogButton = X11DrawDialogButton;
    d.glDepthBits = X11GlDepthBits;
    d.createContext = X11CreateContext;
    d.makeCurrent = X11MakeCurrent;
    d.deleteContext = X11DeleteContext;
    d.swapBuffers = X11SwapBuffers;
    return d;
}

const UserDriver X11_DRIVER = X11Driver();

// Holds the address of X11_DRIVER, not a copy, so both names lead to the same table.
const WindowSystem X11_WINDOW_SYSTEM = {X11Connect, X11ResolveHost, X11Disconnect, &X11_DRIVER};
