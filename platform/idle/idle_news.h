#pragma once
// Header-only: what a source of idle time tells the watch each time it is read.

enum IdleNews {
    IDLE_QUIET,  // nothing that changes what the watch does
    IDLE_BEGAN,  // the user has been idle for the watch's time: a new idle period
    IDLE_LOST,   // the source is gone
};
