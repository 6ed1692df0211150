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

// A failure the program cannot go on after, in calls whose results it does
// not examine (its GL set-up): the next GetMessage destroys every window, as
// a signal does, and the loop ends with status, whatever quit code the
// windows post on their way. Returns false, doing nothing, if a failure is
// already under way: only the first one is told.
bool X11EndLoopInFailure(int status);

// SIGTERM and SIGINT end the message loop as if every window were closed,
// and a running dialog as if it were cancelled. Installed first of all, so
// that a signal during start-up is kept until a loop can act on it.
void X11InstallSignalHandlers();
// Readable once a signal has come; for loops that wait with poll().
int X11SignalPipe();
// The first signal caught, or 0.
int X11CaughtSignal();
// After everything is released: a process that caught a signal ends by it,
// with the status a daemon that sent it expects (XScreenSaver logs a hack
// killed by its SIGTERM as a normal end, an exit status as a crash).
void X11EndBySignal();
