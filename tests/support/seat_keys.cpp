// Keys as a real keyboard sends them, for a headless compositor with a
// virtual-keyboard protocol: the kernel's key codes (linux/input-event-codes.h)
// under the US layout's keymap. wtype's virtual keyboard numbers each key
// it types from 1 in a keymap of its own, so its codes are no kernel's.
//
//   seat_keys 16 1      presses and releases Q, then Escape
//
// Ends with 0 once the compositor has read every key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

// The two interfaces of the virtual-keyboard protocol that this uses,
// written out here rather than generated, as seat_pointer.cpp
// does for the pointer's.
static const wl_message KEYBOARD_REQUESTS[] = {
    {"keymap", "uhu", nullptr},
    {"key", "uuu", nullptr},
};
static const wl_interface KEYBOARD_INTERFACE = {"zwp_virtual_keyboard_v1", 1, 2,
                                                KEYBOARD_REQUESTS, 0, nullptr};
static const wl_interface* CREATE_TYPES[] = {&wl_seat_interface, &KEYBOARD_INTERFACE};
static const wl_message MANAGER_REQUESTS[] = {{"create_virtual_keyboard", "on", CREATE_TYPES}};
static const wl_interface MANAGER_INTERFACE = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                               MANAGER_REQUESTS, 0, nullptr};
enum { KEYMAP_REQUEST, KEY_REQUEST };
constexpr uint32_t PRESSED = 1, RELEASED = 0;

static wl_proxy* Manager;
static wl_seat* Seat;

static void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, MANAGER_INTERFACE.name) == 0)
        Manager = (wl_proxy*)wl_registry_bind(registry, name, &MANAGER_INTERFACE, 1);
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !Seat)
        Seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

// The US layout's keymap, as text in a file the compositor can map.
static int UsKeymap(uint32_t* size)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names,
                                                             XKB_KEYMAP_COMPILE_NO_FLAGS)
                                 : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    int fd = text ? memfd_create("seat-keys", MFD_CLOEXEC) : -1;
    *size = text ? (uint32_t)std::strlen(text) + 1 : 0;
    if (fd >= 0 && write(fd, text, *size) != (ssize_t)*size) {
        close(fd);
        fd = -1;
    }
    std::free(text);
    if (keymap)
        xkb_keymap_unref(keymap);
    if (context)
        xkb_context_unref(context);
    return fd;
}

int main(int argc, char** argv)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "seat_keys: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &REGISTRY_LISTENER, nullptr);
    wl_display_roundtrip(display);
    if (!Manager || !Seat) {
        std::fprintf(stderr, "seat_keys: the compositor has no virtual keyboards\n");
        return 1;
    }
    uint32_t size = 0;
    int keymap = UsKeymap(&size);
    if (keymap < 0) {
        std::fprintf(stderr, "seat_keys: no US keymap\n");
        return 1;
    }
    wl_proxy* keyboard = wl_proxy_marshal_constructor(Manager, 0, &KEYBOARD_INTERFACE, Seat,
                                                      nullptr);
    wl_proxy_marshal(keyboard, KEYMAP_REQUEST, (uint32_t)WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap, size);
    close(keymap);
    uint32_t time = 0;
    for (int i = 1; i < argc; ++i) {
        uint32_t key = (uint32_t)std::strtoul(argv[i], nullptr, 10);
        wl_proxy_marshal(keyboard, KEY_REQUEST, time++, key, PRESSED);
        wl_proxy_marshal(keyboard, KEY_REQUEST, time++, key, RELEASED);
    }
    return wl_display_roundtrip(display) < 0 ? 1 : 0;
}
