// A pointer for a headless sway: a virtual pointer device that does nothing
// but exist, so that the seat has the pointer capability and its clients
// take a wl_pointer. The cursor is then moved and pressed through sway's own
// commands (seat - cursor ...), which act on the seat's devices.
//
// Says "ready" on stdout once sway has the device, and holds it until it is
// killed or the compositor goes.
#include <cstdio>
#include <cstring>
#include <wayland-client.h>

// The two interfaces of wlroots' virtual-pointer protocol that this uses,
// written out here rather than generated: of the pointer it needs no
// request, of the manager only the first.
static const wl_interface POINTER_INTERFACE = {"zwlr_virtual_pointer_v1", 1, 0, nullptr, 0, nullptr};
static const wl_interface* CREATE_TYPES[] = {&wl_seat_interface, &POINTER_INTERFACE};
static const wl_message MANAGER_REQUESTS[] = {{"create_virtual_pointer", "?on", CREATE_TYPES}};
static const wl_interface MANAGER_INTERFACE = {"zwlr_virtual_pointer_manager_v1", 1, 1,
                                               MANAGER_REQUESTS, 0, nullptr};

static wl_proxy* Manager;

static void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, MANAGER_INTERFACE.name) == 0)
        Manager = (wl_proxy*)wl_registry_bind(registry, name, &MANAGER_INTERFACE, 1);
}

static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "seat_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &REGISTRY_LISTENER, nullptr);
    wl_display_roundtrip(display);
    if (!Manager) {
        std::fprintf(stderr, "seat_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    // A null seat: the compositor's default one.
    wl_proxy_marshal_constructor(Manager, 0, &POINTER_INTERFACE, nullptr, nullptr);
    if (wl_display_roundtrip(display) < 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
