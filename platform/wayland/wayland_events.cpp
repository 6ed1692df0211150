#include "platform/wayland/wayland_events.h"

#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_one_saver.h"

#include <cerrno>
#include <poll.h>

// Dispatching runs the listeners, which post the messages and reports.
static int DispatchQueued()
{
    int dispatched = wl_display_dispatch_pending(Wayland.display);
    if (dispatched < 0)
        WaylandLostCompositor();
    return (dispatched > 0 ? dispatched : 0) + WaylandDispatchFrameAnswers();
}

// What we asked for goes out before any wait: the compositor answers only
// what it has.
static void Flush()
{
    if (wl_display_flush(Wayland.display) < 0 && errno != EAGAIN)
        WaylandLostCompositor();
}

// Reads what has arrived, waiting up to timeoutMs for it or for the signal
// pipe; events already read into the queue end the wait at once.
static void ReadEvents(int timeoutMs, int signalFd)
{
    wl_display* display = Wayland.display;
    if (wl_display_prepare_read(display) != 0)
        return;
    Flush();
    // A second saver's call wakes the wait too; -1 descriptors are skipped.
    pollfd fds[3] = {{wl_display_get_fd(display), POLLIN, 0},
                     {signalFd, POLLIN, 0},
                     {timeoutMs != 0 ? WaylandSaverCallsFd() : -1, POLLIN, 0}};
    int ready = poll(fds, 3, timeoutMs);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(display) < 0)
            WaylandLostCompositor();
    } else {
        wl_display_cancel_read(display);
    }
}

bool WaylandProcessEvents()
{
    int dispatched = DispatchQueued();
    ReadEvents(0, -1);
    dispatched += DispatchQueued();
    WaylandTakeSaverCalls();
    Flush();
    return dispatched > 0;
}

void WaylandWaitForEvents(int timeoutMs, int signalFd)
{
    ReadEvents(timeoutMs, signalFd);
}
