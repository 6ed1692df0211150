#include "platform/user/user_driver.h"

#include "platform/report.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>

// The null driver: a window system with nothing in it. Windows, fonts and
// GL contexts cannot be made, other clients' windows do not exist, and no
// native event ever comes.

static HWND NullCreateWindow(const NativeWindowRequest&)
{
    return nullptr;
}

static void NullWithWindow(HWND) { }

static void NullShowWindow(HWND, bool) { }

static void NullReleaseInput() { }

static BOOL NullSetWindowPos(HWND, HWND, int, int, int, int, UINT)
{
    return FALSE;
}

static bool NullWindowExists(HWND)
{
    return false;
}

static BOOL NullGetClientRect(HWND, RECT*)
{
    return FALSE;
}

static HWND NullFindWindow(LPCSTR, LPCSTR)
{
    return nullptr;
}

static BOOL NullSetForegroundWindow(HWND)
{
    return FALSE;
}

static HWND NullGetForegroundWindow()
{
    return nullptr;
}

static int NullGetSystemMetrics(int)
{
    return 0;
}

static bool NullProcessEvents()
{
    return false;
}

// Only the timeout or a signal can end the wait.
static void NullWaitForEvents(int timeoutMs, int signalFd)
{
    pollfd signal = {signalFd, POLLIN, 0};
    poll(&signal, signalFd >= 0 ? 1 : 0, timeoutMs);
}

static BOOL NullGetCursorPos(POINT*)
{
    return FALSE;
}

static void NullSetWindowCursor(HWND, HCURSOR) { }

static BOOL NullClientToScreen(HWND, POINT*)
{
    return FALSE;
}

static HFONT NullCreateDialogFont(const char*, int)
{
    return nullptr;
}

static void NullDeleteDialogFont(HFONT) { }

static BOOL NullGetTextExtent(HFONT, const char*, SIZE*)
{
    return FALSE;
}

static HWND NullCreateDialogWindow(const DialogWindowRequest&)
{
    return nullptr;
}

static void NullDrawDialogButton(HWND, HFONT, const char*, bool, bool) { }

static int NullGlDepthBits(HWND, const char**)
{
    return -1;
}

static HGLRC NullCreateContext(HWND)
{
    return nullptr;
}

static BOOL NullMakeCurrent(HWND, HGLRC)
{
    return FALSE;
}

static BOOL NullDeleteContext(HGLRC)
{
    return FALSE;
}

static BOOL NullSwapBuffers(HWND)
{
    return FALSE;
}

// In the order of the members; a member left out here is a warning
// (missing initializer), and so an error in the developers' build.
const UserDriver NULL_USER_DRIVER = {
    NullCreateWindow,
    NullWithWindow,  // destroyWindow
    NullShowWindow,
    NullWithWindow,  // takeInput
    NullReleaseInput,
    NullSetWindowPos,
    NullWindowExists,
    NullGetClientRect,
    NullFindWindow,
    NullSetForegroundWindow,
    NullGetForegroundWindow,
    NullGetSystemMetrics,
    NullProcessEvents,
    NullWaitForEvents,
    NullGetCursorPos,
    NullSetWindowCursor,
    NullClientToScreen,
    NullCreateDialogFont,
    NullDeleteDialogFont,
    NullGetTextExtent,
    NullCreateDialogWindow,
    NullWithWindow,  // showDialogWindow
    NullWithWindow,  // destroyDialogWindow
    NullDrawDialogButton,
    NullGlDepthBits,
    NullCreateContext,
    NullMakeCurrent,
    NullDeleteContext,
    NullSwapBuffers,
};

static const UserDriver* Current;

void UseDriver(const UserDriver* driver)
{
    Current = driver;
}

const UserDriver& Driver()
{
    if (!Current) {
        ReportLine("no window-system driver was installed before the first Win32 call");
        std::abort();
    }
    return *Current;
}
