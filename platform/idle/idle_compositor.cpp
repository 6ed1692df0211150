/*
 * Keeps one Wayland connection and turns the compositor's idle events into a flag that the watch's
 * loop polls. Connecting collects the seat and the idle globals through the registry callbacks,
 * and arming the watch then creates one timer object on whichever protocol was found. Either
 * protocol's idle callback sets the same flag, and the next read reports and clears it. The
 * callbacks run only while events are dispatched, so connecting, arming and repeated reading must
 * follow in that order.
 */
#include "platform/idle/idle_compositor.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <wayland-client.h>

// A null display means no connection, which is what disconnecting tests.
static struct {
    wl_display* display;
    wl_registry* registry;
    wl_seat* seat;
    ext_idle_notifier_v1* notifier;
    org_kde_kwin_idle* kdeIdle;
    ext_idle_notification_v1* notification;
    org_kde_kwin_idle_timeout* kdeTimeout;
    bool began;  // an idle period began since the last read
} Compositor;

static void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t)
{
    // Version 1 of each: the first seat is the user's, and ext-idle-notify's
    // later versions add a notification that ignores inhibitors.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !Compositor.seat)
        Compositor.seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 &&
             !Compositor.notifier)
        Compositor.notifier = (ext_idle_notifier_v1*)wl_registry_bind(
            registry, name, &ext_idle_notifier_v1_interface, 1);
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 &&
             !Compositor.kdeIdle)
        Compositor.kdeIdle =
            (org_kde_kwin_idle*)wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1);
}

static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

static void OnIdled(void*, ext_idle_notification_v1*)
{
    Compositor.began = true;
}

// The end of an idle period changes nothing here, but libwayland aborts on an event whose listener
// entry is null, so the slot needs a function.
static void OnResumed(void*, ext_idle_notification_v1*) {}

static const ext_idle_notification_v1_listener NOTIFICATION_LISTENER = {OnIdled, OnResumed};

static void OnKdeIdle(void*, org_kde_kwin_idle_timeout*)
{
    Compositor.began = true;
}

static void OnKdeResumed(void*, org_kde_kwin_idle_timeout*) {}

static const org_kde_kwin_idle_timeout_listener KDE_TIMEOUT_LISTENER = {OnKdeIdle, OnKdeResumed};

// libwayland's own lines ("error: XDG_RUNTIME_DIR is invalid...") would
// come before the watch's one line, which says the same for the user.
static void DropLibraryLine(const char*, va_list) {}

bool IdleConnectCompositor()
{
    wl_log_set_handler_client(DropLibraryLine);
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    Compositor = {};
    Compositor.display = display;
    Compositor.registry = wl_display_get_registry(display);
    wl_registry_add_listener(Compositor.registry, &REGISTRY_LISTENER, nullptr);
    // The compositor announces its globals before it answers the round trip, so the seat and the
    // idle globals are already bound, where offered, when this returns.
    if (wl_display_roundtrip(display) < 0) {
        IdleDisconnectCompositor();
        return false;
    }
    return true;
}

// Both protocols' requests name a seat, so without one even an offered notifier counts as NONE.
IdleProtocol IdleCompositorProtocol()
{
    if (!Compositor.seat)
        return IDLE_PROTOCOL_NONE;
    if (Compositor.notifier)
        return IDLE_PROTOCOL_EXT;
    return Compositor.kdeIdle ? IDLE_PROTOCOL_KDE : IDLE_PROTOCOL_NONE;
}

// Only queues the request: the flush in IdleReadCompositor sends it, which is why the watch's
// first pass reads without waiting. The longest time, 4294967 seconds, arrives as 4294967000 ms
// and still fits 32 bits.
void IdleWatchCompositor(uint32_t timeoutMs)
{
    switch (IdleCompositorProtocol()) {
    case IDLE_PROTOCOL_EXT:
        Compositor.notification = ext_idle_notifier_v1_get_idle_notification(
            Compositor.notifier, timeoutMs, Compositor.seat);
        ext_idle_notification_v1_add_listener(Compositor.notification, &NOTIFICATION_LISTENER,
                                              nullptr);
        break;
    case IDLE_PROTOCOL_KDE:
        Compositor.kdeTimeout =
            org_kde_kwin_idle_get_idle_timeout(Compositor.kdeIdle, Compositor.seat, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(Compositor.kdeTimeout, &KDE_TIMEOUT_LISTENER,
                                               nullptr);
        break;
    default:
        break;
    }
}

int IdleCompositorFd()
{
    return wl_display_get_fd(Compositor.display);
}

IdleNews IdleReadCompositor(bool readable)
{
    // wl_display_dispatch may block until events come, so it is called only when the descriptor
    // polled readable; the other call handles just what is already queued.
    bool lost = readable ? wl_display_dispatch(Compositor.display) < 0
                         : wl_display_dispatch_pending(Compositor.display) < 0;
    // A full socket sends the rest at the next read; only a broken one is lost.
    if (!lost && wl_display_flush(Compositor.display) < 0 && errno != EAGAIN)
        lost = true;
    if (lost)
        return IDLE_LOST;
    // Several idle periods between two reads are reported as one.
    bool began = Compositor.began;
    Compositor.began = false;
    return began ? IDLE_BEGAN : IDLE_QUIET;
}

void IdleDisconnectCompositor()
{
    if (!Compositor.display)
        return;
    // The objects go with the connection: the compositor drops a client's
    // objects when it leaves.
    wl_display_disconnect(Compositor.display);
    // Clearing the record makes a second call do nothing.
    Compositor = {};
}
