#include "platform/wayland/wayland_display.h"

#include "platform/user/driver_services.h"
#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_input.h"
#include "xdg-shell-client-protocol.h"

#include <cstdlib>
#include <cstring>

WaylandGlobals Wayland;

// Enough for what the driver uses: a compositor's newer versions add
// requests and events it would not send or answer.
constexpr uint32_t COMPOSITOR_VERSION = 4;
constexpr uint32_t SHELL_VERSION = 1;
constexpr uint32_t SEAT_VERSION = 5;
constexpr uint32_t OUTPUT_VERSION = 2;

static uint32_t Version(uint32_t offered, uint32_t wanted)
{
    return offered < wanted ? offered : wanted;
}

static void OnPing(void*, xdg_wm_base* shell, uint32_t serial)
{
    xdg_wm_base_pong(shell, serial);
}

static const xdg_wm_base_listener SHELL_LISTENER = {OnPing};

static void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                       const char*, const char*, int32_t)
{
}

static void OnMode(void*, wl_output* output, uint32_t flags, int32_t width, int32_t height,
                   int32_t)
{
    if ((flags & WL_OUTPUT_MODE_CURRENT) && output == Wayland.outputs[0]) {
        Wayland.outputWidth = width;
        Wayland.outputHeight = height;
    }
}

static void OnOutputDone(void*, wl_output*) {}
static void OnScale(void*, wl_output*, int32_t) {}

// Filled by name: newer headers add members for events of versions we do
// not bind, which are never sent.
static wl_output_listener OutputListener()
{
    wl_output_listener l = {};
    l.geometry = OnGeometry;
    l.mode = OnMode;
    l.done = OnOutputDone;
    l.scale = OnScale;
    return l;
}

static const wl_output_listener OUTPUT_LISTENER = OutputListener();

static void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version)
{
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !Wayland.compositor) {
        Wayland.compositor = (wl_compositor*)wl_registry_bind(
            registry, name, &wl_compositor_interface, Version(version, COMPOSITOR_VERSION));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !Wayland.shell) {
        Wayland.shell = (xdg_wm_base*)wl_registry_bind(registry, name, &xdg_wm_base_interface,
                                                      Version(version, SHELL_VERSION));
        xdg_wm_base_add_listener(Wayland.shell, &SHELL_LISTENER, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !Wayland.seat) {
        Wayland.seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface,
                                                  Version(version, SEAT_VERSION));
        WaylandWatchSeat(Wayland.seat);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !Wayland.shm) {
        Wayland.shm = (wl_shm*)wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 &&
               Wayland.outputCount < MAX_WAYLAND_OUTPUTS) {
        wl_output* output = (wl_output*)wl_registry_bind(registry, name, &wl_output_interface,
                                                         Version(version, OUTPUT_VERSION));
        wl_output_add_listener(output, &OUTPUT_LISTENER, nullptr);
        Wayland.outputs[Wayland.outputCount++] = output;
    }
}

static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

bool WaylandConnect()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    Wayland = WaylandGlobals{};
    Wayland.display = display;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
    // The globals, then what the bound ones tell at once (the output's mode,
    // the seat's capabilities).
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 ||
        !Wayland.compositor || !Wayland.shell) {
        wl_display_disconnect(display);
        Wayland = WaylandGlobals{};
        return false;
    }
    return true;
}

void WaylandDisconnect()
{
    if (!Wayland.display)
        return;
    WaylandTerminateEgl();
    wl_display_flush(Wayland.display);
    wl_display_disconnect(Wayland.display);
    Wayland = WaylandGlobals{};
}

void WaylandLostCompositor()
{
    USER_SERVICES.connectionLost("the Wayland compositor");
}
