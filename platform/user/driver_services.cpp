/*
 * Answers a window-system driver's questions from the subset's window records, and gathers these
 * answers with functions defined elsewhere into one constant table of pointers. The window queries
 * keep nothing between calls: each walks the current records afresh.
 */
#include "platform/user/driver_services.h"

#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "platform/user/signals.h"
#include "platform/user/window.h"
#include "platform/user/window_table.h"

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
    // On false, *size is left as it was.
    if (!r)
        return false;
    *size = {r->width, r->height};
    return true;
}

static HWND OutermostWindow(HWND hwnd)
{
    const WindowRecord* r = UserFindWindowRecord(hwnd);
    while (r && r->parent) {
        hwnd = r->parent;
        // A parent without a record, such as another client's window, ends the climb once hwnd
        // already holds its handle, so that window is the answer.
        r = UserFindWindowRecord(hwnd);
    }
    return hwnd;
}

static HWND InnermostWindow(HWND hwnd)
{
    while (HWND child = GetWindow(hwnd, GW_CHILD))
        hwnd = child;
    return hwnd;
}

static int WindowsInside(HWND outer, HWND* windows, int size)
{
    int count = 0;
    for (const WindowRecord& r : UserWindows) {
        if (!r.hwnd || OutermostWindow(r.hwnd) != outer)
            continue;
        // Counting goes on past a full array: with five windows and size 3, three are stored and 5
        // is returned.
        if (count < size)
            windows[count] = r.hwnd;
        ++count;
    }
    return count;
}

// In the order of the members; a member left out here is a warning
// (missing initializer), and so an error in the developers' build.
const UserServices USER_SERVICES = {
    SignalCaught,
    UserEndLoopInFailure,
    UserFailGl,
    UserFailGlDriverOverLimit,
    ModuleIcon,
    ClientSize,
    OutermostWindow,
    InnermostWindow,
    WindowsInside,
    UserConnectionLost,
    UserInstallSignalHandlers,
    UserEndBySignal,
    UserSignalPipe,
};
