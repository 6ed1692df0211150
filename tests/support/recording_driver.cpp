/*
 * Keeps the fake driver's state in globals shared between tests; a reset leaves NextHandle as it
 * is.
 */
#include "tests/support/recording_driver.h"

std::vector<std::string> DriverCalls;
std::deque<std::function<void()>> PendingEvents;
uintptr_t NextHandle = 0x100;

void ResetRecordingDriver()
{
    DriverCalls.clear();
    PendingEvents.clear();
}

static bool RecordingProcessEvents()
{
    if (PendingEvents.empty())
        return false;
    // Taken off the queue before it runs, so an event may itself queue more.
    std::function<void()> event = PendingEvents.front();
    PendingEvents.pop_front();
    event();
    return true;
}

UserDriver RecordingDriver()
{
    UserDriver d = NULL_USER_DRIVER;
    d.processEvents = RecordingProcessEvents;
    return d;
}
