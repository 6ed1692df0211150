#pragma once

// The part every fake driver of the portable tests has: a log of what it was
// asked to do, the window system's (or the user's) next doings, one per
// processEvents call, and handles counted up. A test fills in the calls it
// watches on top of RecordingDriver().

#include "platform/user/user_driver.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// What the driver was asked to do, in order, one line a call.
extern std::vector<std::string> DriverCalls;
// What happens next, one per processEvents call.
extern std::deque<std::function<void()>> PendingEvents;
// The next handle the driver gives out.
extern uintptr_t NextHandle;

// Forgets the calls and what was still to happen.
void ResetRecordingDriver();
// The null driver, whose processEvents runs the next of PendingEvents.
UserDriver RecordingDriver();
