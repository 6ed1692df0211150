// A pointer for a headless sway: a virtual pointer device, so that a seat
// has the pointer capability and its clients take a wl_pointer.
//
//   seat_pointer            the default seat's; it does nothing but exist,
//                           and the cursor is moved and pressed through
//                           sway's own commands (seat - cursor ...)
//   seat_pointer SEAT       that seat's, which it drives itself: on SIGUSR1
//                           it moves by 1,0; on SIGUSR2 it does what
//                           SEAT_POINTER_ACTION says ("move": by 20,10;
//                           "click": the left button)
//
// Says "ready" on stdout once sway has the device, and holds it until it is
// killed or the compositor goes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

// The two interfaces of wlroots' virtual-pointer protocol that this uses,
// written out here rather than generated: of the pointer its motion,
// button and frame requests (the first, third and fifth), of the manager
// only the first.
static const wl_message POINTER_REQUESTS[] = {
    {"motion", "uff", nullptr}, {"motion_absolute", "uuuuu", nullptr},
    {"button", "uuu", nullptr}, {"axis", "uuf", nullptr},
    {"frame", "", nullptr},
};
constexpr uint32_t MOTION = 0, BUTTON = 2, FRAME = 4;
static const wl_interface POINTER_INTERFACE = {"zwlr_virtual_pointer_v1", 1, 5, POINTER_REQUESTS,
                                               0, nullptr};
static const wl_interface* CREATE_TYPES[] = {&wl_seat_interface, &POINTER_INTERFACE};
static const wl_message MANAGER_REQUESTS[] = {{"create_virtual_pointer", "?on", CREATE_TYPES}};
static const wl_interface MANAGER_INTERFACE = {"zwlr_virtual_pointer_manager_v1", 1, 1,
                                               MANAGER_REQUESTS, 0, nullptr};

static wl_proxy* Manager;
static const char* WantedSeat;
static wl_seat* Seat;
static volatile sig_atomic_t Nudges, Actions;

static void OnSeatCapabilities(void*, wl_seat*, uint32_t) {}

static void OnSeatName(void*, wl_seat* seat, const char* name)
{
    if (WantedSeat && std::strcmp(name, WantedSeat) == 0)
        Seat = seat;
}

static const wl_seat_listener SEAT_LISTENER = {OnSeatCapabilities, OnSeatName};

static void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version)
{
    if (std::strcmp(interface, MANAGER_INTERFACE.name) == 0) {
        Manager = (wl_proxy*)wl_registry_bind(registry, name, &MANAGER_INTERFACE, 1);
    } else if (WantedSeat && std::strcmp(interface, wl_seat_interface.name) == 0 && version >= 2) {
        wl_seat* seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, 2);
        wl_seat_add_listener(seat, &SEAT_LISTENER, nullptr);
    }
}

static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

static const wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

static uint32_t NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static void Move(wl_proxy* pointer, int dx, int dy)
{
    wl_proxy_marshal(pointer, MOTION, NowMs(), wl_fixed_from_int(dx), wl_fixed_from_int(dy));
    wl_proxy_marshal(pointer, FRAME);
}

static void Click(wl_proxy* pointer)
{
    wl_proxy_marshal(pointer, BUTTON, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    wl_proxy_marshal(pointer, FRAME);
    wl_proxy_marshal(pointer, BUTTON, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    wl_proxy_marshal(pointer, FRAME);
}

static void OnNudge(int)
{
    ++Nudges;
}

static void OnAction(int)
{
    ++Actions;
}

// Until the compositor goes: what the signals asked for, done as they come.
static int Drive(wl_display* display, wl_proxy* pointer, bool click)
{
    int nudged = 0, acted = 0;
    for (;;) {
        for (; nudged < Nudges; ++nudged)
            Move(pointer, 1, 0);
        for (; acted < Actions; ++acted) {
            if (click)
                Click(pointer);
            else
                Move(pointer, 20, 10);
        }
        if (wl_display_flush(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return 0;
        pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
        if (poll(&fd, 1, 20) > 0 && wl_display_dispatch(display) < 0)
            return 0;
    }
}

int main(int argc, char** argv)
{
    WantedSeat = argc > 1 ? argv[1] : nullptr;
    signal(SIGUSR1, OnNudge);
    signal(SIGUSR2, OnAction);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "seat_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &REGISTRY_LISTENER, nullptr);
    // The globals, then the seats' names.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (!Manager) {
        std::fprintf(stderr, "seat_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    if (WantedSeat && !Seat) {
        std::fprintf(stderr, "seat_pointer: no seat %s\n", WantedSeat);
        return 1;
    }
    // A null seat: the compositor's default one.
    wl_proxy* pointer = wl_proxy_marshal_constructor(Manager, 0, &POINTER_INTERFACE, Seat, nullptr);
    if (wl_display_roundtrip(display) < 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    if (WantedSeat) {
        const char* action = std::getenv("SEAT_POINTER_ACTION");
        return Drive(display, pointer, action && std::strcmp(action, "click") == 0);
    }
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
