#pragma once

// The saver the idle watch runs: this same program's own /s, as a child
// process, so that it keeps every guarantee a saver run by hand has (its
// own connection, its own end on input, its own orderly end on a signal),
// and the watch only waits for it.

#include <sys/types.h>

struct IdleSaver {
    pid_t pid;  // 0: none runs
    int pidFd;  // readable once it has ended
};

// Starts it. The child gets SIGTERM if the watch dies first, however it
// dies. False, after one line, where no child can be made.
bool IdleStartSaver(IdleSaver* saver);
// Whether it has ended; if so, its wait status, and the record is cleared.
bool IdleSaverEnded(IdleSaver* saver, int* waitStatus);
// Ends it in order with SIGTERM, and waits for that; one that has not
// ended within a few seconds is killed. Nothing is left of it after. Its
// wait status (0 where none ran).
int IdleStopSaver(IdleSaver* saver);
