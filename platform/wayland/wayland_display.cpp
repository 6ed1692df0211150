#include "platform/wayland/wayland_display.h"

#include "platform/user/driver_services.h"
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

#include <cstdlib>
#include <cstring>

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

static uint32_t Version(uint32_t offered, uint32_t wanted)
{
    return offered < wanted ? offered : wanted;
}

static void OnPing(void*, xdg_wm_base* shell, uint32_t serial)
{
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
    // The globals, then what the bound ones tell at once (the outputs' modes,
    // the seats' capabilities).
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 ||
        !Wayland.compositor || !Wayland.shell) {
        wl_display_disconnect(display);
        WaylandForgetSeats();
        WaylandForgetOutputs();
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
    WaylandLeavePlace();
    WaylandReleaseSeats();
    WaylandReleaseOutputs();
    wl_display_flush(Wayland.display);
    wl_display_disconnect(Wayland.display);
    Wayland = WaylandGlobals{};
}

void WaylandLostCompositor()
{
    USER_SERVICES.connectionLost("the Wayland compositor");
}
