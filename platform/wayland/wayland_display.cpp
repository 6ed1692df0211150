#include "platform/wayland/wayland_display.h"

#include "platform/report.h"
#include "platform/user/driver_services.h"
#include "platform/wayland/wayland_decor.h"
#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_one_saver.h"
#include "platform/wayland/wayland_outputs.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#if WIRLO_HAVE_FRACTIONAL_SCALE_V1
#include "fractional-scale-v1-client-protocol.h"
#endif
#if WIRLO_HAVE_XDG_ACTIVATION_V1
#include "xdg-activation-v1-client-protocol.h"
#endif

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>

WaylandGlobals Wayland;

// Enough for what the driver uses: a compositor's newer versions add
// requests and events it would not send or answer. Version 6 of the
// compositor tells a surface's preferred scale, where libwayland knows it.
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
constexpr uint32_t COMPOSITOR_VERSION = 6;
#else
constexpr uint32_t COMPOSITOR_VERSION = 4;
#endif
constexpr uint32_t SHELL_VERSION = 1;
// How long a compositor may take to answer a new client: far more than a
// loaded one needs, little enough that a hung one is soon told.
constexpr int FIRST_ANSWER_MS = 5000;

// Binding above the announced version is a protocol error that ends the connection, so the lower
// one wins: offered 6 and wanted 4 gives 4, offered 3 gives 3.
static uint32_t Version(uint32_t offered, uint32_t wanted)
{
    return offered < wanted ? offered : wanted;
}

static void OnPing(void*, xdg_wm_base* shell, uint32_t serial)
{
    // A client that leaves pings unanswered may be treated as hung by the compositor.
    xdg_wm_base_pong(shell, serial);
}

static const xdg_wm_base_listener SHELL_LISTENER = {OnPing};

static bool Is(const char* interface, const wl_interface& known)
{
    return std::strcmp(interface, known.name) == 0;
}

// A global of which the driver needs one: the first is bound.
template <typename T>
static void BindOnce(T** slot, wl_registry* registry, uint32_t name, const wl_interface& interface,
                     uint32_t version)
{
    if (!*slot)
        *slot = (T*)wl_registry_bind(registry, name, &interface, version);
}

static void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version)
{
    if (Is(interface, wl_compositor_interface)) {
        BindOnce(&Wayland.compositor, registry, name, wl_compositor_interface,
                 Version(version, COMPOSITOR_VERSION));
    } else if (Is(interface, xdg_wm_base_interface) && !Wayland.shell) {
        BindOnce(&Wayland.shell, registry, name, xdg_wm_base_interface,
                 Version(version, SHELL_VERSION));
        xdg_wm_base_add_listener(Wayland.shell, &SHELL_LISTENER, nullptr);
    } else if (Is(interface, wl_shm_interface)) {
        BindOnce(&Wayland.shm, registry, name, wl_shm_interface, 1);
    } else if (Is(interface, wl_seat_interface)) {
        WaylandBindSeat(registry, name, version);
    } else if (Is(interface, wl_output_interface)) {
        WaylandBindOutput(registry, name, version);
    } else if (Is(interface, zxdg_output_manager_v1_interface)) {
        WaylandBindOutputManager(registry, name, version);
    } else if (Is(interface, wp_viewporter_interface)) {
        BindOnce(&Wayland.viewporter, registry, name, wp_viewporter_interface, 1);
#if WIRLO_HAVE_FRACTIONAL_SCALE_V1
    } else if (Is(interface, wp_fractional_scale_manager_v1_interface)) {
        BindOnce(&Wayland.fractionalScale, registry, name,
                 wp_fractional_scale_manager_v1_interface, 1);
#endif
#if WIRLO_HAVE_XDG_ACTIVATION_V1
    } else if (Is(interface, xdg_activation_v1_interface)) {
        BindOnce(&Wayland.activation, registry, name, xdg_activation_v1_interface, 1);
#endif
    }
}

// Outputs and seats come and go as they are plugged in and out; the rest
// stay as long as the compositor does.
static void OnGlobalRemove(void*, wl_registry*, uint32_t name)
{
    if (!WaylandOutputGlobalRemoved(name))
        WaylandSeatGlobalRemoved(name);
}

static const wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

int64_t WaylandNowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// libwayland's own lines ("error: XDG_RUNTIME_DIR is invalid...",
// "wl_surface@3: error 2: ...") would come on stderr before ours: the first
// is kept instead, and told in the line that says what failed.
static char LibraryLine[256];

WIRLO_PRINTF_FORMAT(1, 0)
static void GatherLibraryLine(const char* format, va_list args)
{
    if (LibraryLine[0])
        return;
    std::vsnprintf(LibraryLine, sizeof LibraryLine, format, args);
    size_t length = std::strlen(LibraryLine);
    while (length > 0 &&
           (std::isspace((unsigned char)LibraryLine[length - 1]) || LibraryLine[length - 1] == '.'))
        LibraryLine[--length] = '\0';
    static const char PREFIX[] = "error: ";
    if (std::strncmp(LibraryLine, PREFIX, sizeof PREFIX - 1) == 0)
        std::memmove(LibraryLine, LibraryLine + sizeof PREFIX - 1, length - (sizeof PREFIX - 1) + 1);
}

// libwayland takes $WAYLAND_SOCKET's descriptor as its connection and
// closes it when it ends: stdin, stdout or stderr would be lost, stderr
// with every line after, and the next file opened would take its number.
static bool NamesStandardDescriptor()
{
    const char* text = std::getenv("WAYLAND_SOCKET");
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(text, &end, 10);
    // What is no number libwayland refuses itself.
    if (errno != 0 || *end != '\0' || fd < 0 || fd > 2)
        return false;
    ReportLine("$WAYLAND_SOCKET is %ld, a standard descriptor (stdin, stdout or stderr), "
               "not a connection to a compositor",
               fd);
    return true;
}

WaylandWait WaylandReadBy(wl_display* display, wl_event_queue* queue, int64_t deadlineMs)
{
    if ((queue ? wl_display_prepare_read_queue(display, queue) : wl_display_prepare_read(display)) !=
        0)
        return WAYLAND_QUEUED;
    int64_t left = deadlineMs - WaylandNowMs();
    bool broken = wl_display_flush(display) < 0 && errno != EAGAIN;
    if (broken || left <= 0 || USER_SERVICES.signalCaught()) {
        wl_display_cancel_read(display);
        return broken ? WAYLAND_BROKEN : left <= 0 ? WAYLAND_LATE : WAYLAND_INTERRUPTED;
    }
    // The signal pipe stays readable once a signal has come.
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0},
                     {USER_SERVICES.signalPipe(), POLLIN, 0}};
    if (poll(fds, 2, (int)left) > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)))
        return wl_display_read_events(display) < 0 ? WAYLAND_BROKEN : WAYLAND_READ;
    wl_display_cancel_read(display);
    return WAYLAND_READ;
}

enum Answer { ANSWERED, BROKEN, SILENT, INTERRUPTED };

static void OnSynced(void* data, wl_callback* callback, uint32_t)
{
    *(bool*)data = true;
    wl_callback_destroy(callback);
}

static const wl_callback_listener SYNC_LISTENER = {OnSynced};

// A round trip that waits for the compositor until deadlineMs at the most,
// and no longer once a signal has come: one that takes the connection and
// never reads it would hold wl_display_roundtrip for ever.
static Answer Roundtrip(wl_display* display, int64_t deadlineMs)
{
    bool done = false;
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &SYNC_LISTENER, &done);
    while (!done) {
        switch (WaylandReadBy(display, nullptr, deadlineMs)) {
        case WAYLAND_BROKEN:
            return BROKEN;
        case WAYLAND_LATE:
            return SILENT;
        case WAYLAND_INTERRUPTED:
            return INTERRUPTED;
        default:
            break;
        }
        if (wl_display_dispatch_pending(display) < 0)
            return BROKEN;
    }
    return ANSWERED;
}

bool WaylandRoundtrip()
{
    return Roundtrip(Wayland.display, WaylandNowMs() + FIRST_ANSWER_MS) == ANSWERED;
}

static WaylandConnection Refuse(const char* name, Answer answer)
{
    switch (answer) {
    case SILENT:
        ReportLine("the Wayland compositor \"%s\" did not answer within %d s", name,
                   FIRST_ANSWER_MS / 1000);
        return WAYLAND_REFUSED;
    case INTERRUPTED:
        return WAYLAND_REFUSED;
    default:
        if (!LibraryLine[0])
            return WAYLAND_ABSENT;
        ReportLine("cannot connect to the Wayland compositor \"%s\": %s", name, LibraryLine);
        return WAYLAND_REFUSED;
    }
}

WaylandConnection WaylandConnect()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return WAYLAND_ABSENT;
    if (NamesStandardDescriptor())
        return WAYLAND_REFUSED;
    LibraryLine[0] = '\0';
    wl_log_set_handler_client(GatherLibraryLine);
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return Refuse(name, BROKEN);
    Wayland = WaylandGlobals{};
    Wayland.display = display;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
    // The globals, then what the bound ones tell at once (the outputs' modes,
    // the seats' capabilities).
    int64_t deadline = WaylandNowMs() + FIRST_ANSWER_MS;
    Answer answer = Roundtrip(display, deadline);
    if (answer == ANSWERED)
        answer = Roundtrip(display, deadline);
    if (answer == ANSWERED && Wayland.compositor && Wayland.shell)
        return WAYLAND_CONNECTED;
    wl_display_disconnect(display);
    WaylandForgetSeats();
    WaylandForgetOutputs();
    Wayland = WaylandGlobals{};
    return answer == ANSWERED ? WAYLAND_ABSENT : Refuse(name, answer);
}

void WaylandDisconnect()
{
    if (!Wayland.display)
        return;
    WaylandEndDecorations();
    WaylandTerminateEgl();
    WaylandLeavePlace();
    WaylandReleaseSeats();
    WaylandReleaseOutputs();
    wl_display_flush(Wayland.display);
    wl_display_disconnect(Wayland.display);
    Wayland = WaylandGlobals{};
}

void WaylandLostCompositor()
{
    static char peer[sizeof LibraryLine + 32];
    std::snprintf(peer, sizeof peer, "the Wayland compositor%s%s", LibraryLine[0] ? ": " : "",
                  LibraryLine);
    USER_SERVICES.connectionLost(peer);
}
