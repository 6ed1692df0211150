// A pointer device on a wlroots compositor's seat, for as long as it runs:
// a headless compositor has none, and without one its seat offers clients
// no wl_pointer, so that the cursor moved and pressed through sway's IPC
// reaches no one. The device itself sends nothing.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <cstring>
#include <wayland-client.h>

static zwlr_virtual_pointer_manager_v1* Manager;

static void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        Manager = (zwlr_virtual_pointer_manager_v1*)wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    wl_registry_add_listener(wl_display_get_registry(display), &REGISTRY_LISTENER, nullptr);
    wl_display_roundtrip(display);
    if (!Manager)
        return 2;
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(Manager, nullptr);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
