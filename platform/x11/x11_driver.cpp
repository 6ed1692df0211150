#include "platform/x11/x11_driver.h"

#include "platform/x11/dialog.h"
#include "platform/x11/glx.h"
#include "platform/x11/input.h"
#include "platform/x11/native_window.h"
#include "platform/x11/window_names.h"
#include "platform/x11/x_events.h"

const UserDriver X11_DRIVER = {
    X11CreateWindow,
    X11DestroyWindow,
    X11ShowWindow,
    X11TakeInput,
    X11ReleaseInput,
    X11SetWindowPos,
    X11ForeignWindowExists,
    X11ForeignClientRect,
    X11FindWindow,
    X11SetForegroundWindow,
    X11GetForegroundWindow,
    X11GetSystemMetrics,
    X11ProcessEvents,
    X11WaitForEvents,
    X11GetCursorPos,
    X11SetCursor,
    X11DialogBox,
    X11EndDialog,
    X11ChoosePixelFormat,
    X11SetPixelFormat,
    X11CreateContext,
    X11MakeCurrent,
    X11DeleteContext,
    X11SwapBuffers,
};
