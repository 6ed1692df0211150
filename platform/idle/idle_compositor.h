#pragma once

// The idle watch's connection to the Wayland compositor, and the idle time
// that the compositor's own protocols tell: ext-idle-notify-v1 (sway 1.8
// and later, labwc, KWin 6) or, before it, KDE's org_kde_kwin_idle (KWin 5,
// sway 1.7). Both are told of idle time on a seat, and the compositor
// holds either back while an idle inhibitor (zwp_idle_inhibit_manager_v1)
// is held, so nothing here looks at inhibitors.

#include "platform/idle/idle_news.h"

#include <cstdint>

enum IdleProtocol {
    IDLE_PROTOCOL_NONE,
    IDLE_PROTOCOL_EXT,  // ext_idle_notifier_v1
    IDLE_PROTOCOL_KDE,  // org_kde_kwin_idle
};

// Connects to $WAYLAND_DISPLAY and learns its globals; false if no
// compositor answers there.
bool IdleConnectCompositor();
// The protocol the watch will use, the newer where both are offered; NONE
// where the compositor offers neither or has no seat.
IdleProtocol IdleCompositorProtocol();
// Asks to be told each time the seat has been idle for timeoutMs.
void IdleWatchCompositor(uint32_t timeoutMs);
// The connection's descriptor, to wait on for reading.
int IdleCompositorFd();
// Sends what is queued and handles what has come (readable: the descriptor
// polled readable). IDLE_BEGAN where an idle period began since the last
// call; IDLE_LOST, after its line, where the compositor went.
IdleNews IdleReadCompositor(bool readable);
void IdleDisconnectCompositor();
