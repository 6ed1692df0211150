#include "platform/user/driver_services.h"

#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "platform/user/signals.h"

static bool SignalCaught()
{
    return CaughtSignal() != 0;
}

static HICON ModuleIcon(int id)
{
    return LoadIcon(nullptr, MAKEINTRESOURCE(id));
}

static UserServices Services()
{
    UserServices s = {};
    s.signalCaught = SignalCaught;
    s.endLoopInFailure = EndLoopInFailure;
    s.moduleIcon = ModuleIcon;
    s.installSignalHandlers = InstallSignalHandlers;
    s.endBySignal = EndBySignal;
    return s;
}

const UserServices USER_SERVICES = Services();
