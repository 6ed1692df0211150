#pragma once

// GNOME's idle time, where its compositor offers no Wayland protocol for
// it: mutter's org.gnome.Mutter.IdleMonitor on the session bus, through
// sd-bus. mutter holds its idle watches back itself while the session
// manager (org.gnome.SessionManager) holds idle inhibited: a video
// playing, a presentation, or a client's Wayland idle inhibitor, which
// mutter hands to the session manager.

#include "platform/idle/idle_news.h"

#include <cstdint>
#include <poll.h>

// Opens the session bus and asks mutter to tell when the user has been
// idle for timeoutMs; false where there is no bus or no mutter answers on it.
bool IdleGnomeOpen(uint32_t timeoutMs);
// What to wait for before the next read, and for how long at most (-1: no
// limit), or a descriptor of -1 where nothing is open.
pollfd IdleGnomePoll(int* timeoutMs);
// Handles what has come. IDLE_BEGAN where mutter's watch fired since the
// last call, IDLE_LOST where the bus went.
IdleNews IdleReadGnome();
void IdleGnomeClose();
