#pragma once

// SIGTERM and SIGINT end the message loop as if every window were closed,
// and a running dialog as if it were cancelled. Installed first of all, so
// that a signal during start-up is kept until a loop can act on it. False,
// with errno set, where the pipe the loops wait on cannot be made (too few
// descriptors): then nothing is installed, and the process must not go on,
// for a signal could no longer end it in order.
bool UserInstallSignalHandlers();
// Readable once a signal has come; for loops that wait with poll().
int UserSignalPipe();
// The first signal caught, or 0.
int UserCaughtSignal();
// After everything is released: a process that caught a signal ends by it,
// with the status a daemon that sent it expects (XScreenSaver logs a hack
// killed by its SIGTERM as a normal end, an exit status as a crash).
void UserEndBySignal();
