#pragma once

#include "platform/user/user_driver.h"

#include <cstdint>
#include <wayland-client.h>

struct xkb_keymap;
struct xkb_state;

// Every seat the compositor announces, also one added later, with its
// pointer, keyboard and touch as they come and go: input on any of them is
// the user's.
struct WaylandSeat {
    uint32_t global;  // its name in the registry; 0: a free slot
    wl_seat* seat;
    wl_pointer* pointer;
    wl_keyboard* keyboard;
    wl_touch* touch;
    uint32_t enterSerial;
    wl_surface* pointerSurface;
    wl_surface* keyboardSurface;
    double lastX, lastY;  // where this seat's pointer was last told to be
    xkb_keymap* keymap;
    xkb_state* keyState;
};

constexpr int MAX_WAYLAND_SEATS = 8;
extern WaylandSeat WaylandSeats[MAX_WAYLAND_SEATS];

// The bookkeeping, which asks nothing of the compositor but a seat's
// cursor: what a seat's devices told, as the portable half's messages.
WaylandSeat* WaylandAddSeat(uint32_t global, wl_seat* seat);
WaylandSeat* WaylandFindSeatByGlobal(uint32_t global);
void WaylandPointerEntered(WaylandSeat& s, uint32_t serial, wl_surface* surface, double x,
                           double y);
void WaylandPointerLeft(WaylandSeat& s);
void WaylandPointerMoved(WaylandSeat& s, double x, double y);
void WaylandPointerPressed(WaylandSeat& s, uint32_t button);
void WaylandTouchDown(WaylandSeat& s, wl_surface* surface, double x, double y);
// A key pressed, by its X key code (the kernel's plus 8).
void WaylandKeyPressed(WaylandSeat& s, uint32_t keycode);
// Whether that key closes -window's own window, in the seat's keymap.
bool WaylandIsCloseKey(const WaylandSeat& s, uint32_t keycode);
// A surface of ours is gone: no seat is over it any more.
void WaylandForgetSurface(wl_surface* surface);
// Every record freed, saying nothing (the connection is closing).
void WaylandForgetSeats();

// The protocol's side: a seat global bound and watched, a seat global gone
// (false if it was no seat of ours), every seat released before the
// connection closes.
void WaylandBindSeat(wl_registry* registry, uint32_t global, uint32_t version);
bool WaylandSeatGlobalRemoved(uint32_t global);
void WaylandReleaseSeats();

// Wayland tells a client where the pointer is only over its own surfaces,
// and nothing before it first comes over one. The cursor's position here is
// the sum of the moves seen over them since, of every seat's pointer: only
// how far it has moved is ever asked of it.
BOOL WaylandGetCursorPos(POINT* point);
void WaylandSetWindowCursor(HWND hwnd, HCURSOR cursor);
