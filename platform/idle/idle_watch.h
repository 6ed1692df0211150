#pragma once

// The idle watch of a Wayland desktop (wirlo -idle SECONDS): it waits until
// the user has been idle that long, runs the saver full screen, and when
// the saver has ended, waits for the next idle period, until a signal.
// Idle time comes from the compositor's own protocol where it offers one,
// else from GNOME's mutter over the session bus (idle_compositor.h,
// idle_gnome.h); the saver is this program's own /s (idle_saver.h).

#include <cstdint>

// Runs the watch; signalFd is readable once SIGTERM or SIGINT has come,
// which ends the saver, if one runs, and then the watch, with 0, for the
// caller to end by that signal. Otherwise it ends with 1 after one line:
// no Wayland display ($WAYLAND_DISPLAY unset: an X session, whose daemons
// are named), no compositor there, no idle time offered, or a compositor
// or bus lost; or with the status of a saver that ended in failure, which
// said why itself.
int IdleWatch(uint32_t seconds, int signalFd);
