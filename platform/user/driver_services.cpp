#include "platform/user/driver_services.h"

#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "platform/user/signals.h"

static bool SignalCaught()
{
    return UserCaughtSignal() != 0;
}

static HICON ModuleIcon(int id)
{
    return LoadIcon(nullptr, MAKEINTRESOURCE(id));
}

static UserServices Services()
{
    UserServices s = {};
    s.signalCaught = SignalCaught;
    s.endLoopInFailure = UserEndLoopInFailure;
    s.moduleIcon = ModuleIcon;
    s.installSignalHandlers = UserInstallSignalHandlers;
    s.endBySignal = UserEndBySignal;
    return s;
}

const UserServices USER_SERVICES = Services();
