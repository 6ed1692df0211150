#pragma once

#include "platform/user/win32_types.h"

#include <cstdint>

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC callback);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The timers of a window go with it.
void UserKillWindowTimers(HWND hwnd);

// The earliest due timer as a WM_TIMER, rescheduled one period from now so
// that missed ticks collapse into this one.
bool UserTakeDueTimer(MSG* msg);
// Milliseconds until the next timer is due, 0 if one is due, -1 if none
// (or only the held timers of windows no one can see).
int UserTimerTimeoutMs();

// Every timer reads the time here: milliseconds of the monotonic clock,
// unless a test put a clock of its own in its place (null: the monotonic
// clock again).
int64_t UserTimerClockMs();
void UserUseTimerClock(int64_t (*clock)());
