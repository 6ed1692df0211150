#include "platform/user/driver_services.h"

#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "platform/user/signals.h"
#include "platform/user/window_table.h"

// The null services: no signal ever comes, no failure ends the loop, the
// module has no icon, no window has a size, no handlers can be installed,
// and there is no signal to end by nor pipe to wait on.

static bool NullSignalCaught()
{
    return false;
}

static bool NullEndLoopInFailure()
{
    return false;
}

static HICON NullModuleIcon(int)
{
    return nullptr;
}

static bool NullClientSize(HWND, SIZE*)
{
    return false;
}

static bool NullInstallSignalHandlers()
{
    return false;
}

static void NullEndBySignal() { }

static int NullSignalPipe()
{
    return -1;
}

// In the order of the members; a member left out here is a warning
// (missing initializer), and so an error in the developers' build.
static const UserServices NULL_USER_SERVICES = {
    NullSignalCaught,
    NullEndLoopInFailure,
    NullModuleIcon,
    NullClientSize,
    NullInstallSignalHandlers,
    NullEndBySignal,
    NullSignalPipe,
};

static bool SignalCaught()
{
    return UserCaughtSignal() != 0;
}

static HICON ModuleIcon(int id)
{
    return LoadIcon(nullptr, MAKEINTRESOURCE(id));
}

static bool ClientSize(HWND hwnd, SIZE* size)
{
    const WindowRecord* r = UserFindWindowRecord(hwnd);
    if (!r)
        return false;
    *size = {r->width, r->height};
    return true;
}

// Filled by name, as a driver's table is: whatever is left alone is the
// null services'.
static UserServices Services()
{
    UserServices s = NULL_USER_SERVICES;
    s.signalCaught = SignalCaught;
    s.endLoopInFailure = UserEndLoopInFailure;
    s.moduleIcon = ModuleIcon;
    s.clientSize = ClientSize;
    s.installSignalHandlers = UserInstallSignalHandlers;
    s.endBySignal = UserEndBySignal;
    s.signalPipe = UserSignalPipe;
    return s;
}

const UserServices USER_SERVICES = Services();
