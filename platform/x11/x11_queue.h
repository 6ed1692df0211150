#pragma once

#include "platform/win32.h"

// Posted messages and timers that belong to a window go with it.
void X11ForgetMessages(HWND hwnd);
void X11KillWindowTimers(HWND hwnd);

// The earliest due timer as a WM_TIMER, rescheduled one period from now so
// that missed ticks collapse into this one.
bool X11TakeDueTimer(MSG* msg);
// Milliseconds until the next timer is due, 0 if one is due, -1 if none
// (or only the held timers of windows no one can see).
int X11TimerTimeoutMs();

// SIGTERM and SIGINT end the message loop as if every window were closed.
void X11InstallSignalHandlers();
