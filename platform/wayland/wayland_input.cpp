/*
 * Turns the compositor's pointer, keyboard and touch events into posted Windows messages for the
 * window that takes a surface's input. A seat takes a slot in WaylandSeats when it is bound, and
 * its capabilities event then makes or releases its devices. The listeners carry the seat's global
 * name instead of a slot's address and look it up at each event, so one for a seat already
 * released finds nothing. Seats hold plain pointers to surfaces, which WaylandForgetSurface has to
 * clear when a surface goes. Releasing seats sends requests and needs the connection open;
 * forgetting them sends none.
 */
#include "platform/wayland/wayland_input.h"

#include "platform/user/message_queue.h"
#include "platform/user/own_window.h"
#include "platform/wayland/wayland_cover.h"
#include "platform/wayland/wayland_records.h"
#include "platform/wayland/wayland_window.h"

#include <cmath>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

// X's key codes are the kernel's plus 8, and so are xkbcommon's.
constexpr uint32_t XKB_KEYCODE_OFFSET = 8;

// Version 5 releases its devices; newer ones add events not needed here.
constexpr uint32_t SEAT_VERSION = 5;

// A slot with global 0 is free; otherwise global is the registry's name for the seat and the key
// it is found by.
WaylandSeat WaylandSeats[MAX_WAYLAND_SEATS];

// The cursor's position: the moves of every seat's pointer, added up.
static double CursorX, CursorY;

// Made when the first keymap arrives, then used for every seat's keymaps.
static xkb_context* KeyContext;

// The top-level whose input a surface takes: its own, or for a cover of
// another output, the full-screen window's.
static WaylandRecord* InputRecordOf(wl_surface* surface)
{
    if (!WaylandIsCover(surface))
        return WaylandRecordOfSurface(surface);
    for (WaylandRecord& r : WaylandWindows)
        if (r.hwnd && r.fullScreen)
            return &r;
    // Null while no window is full screen: input on a cover then goes nowhere.
    return nullptr;
}

static HWND InputWindowOf(wl_surface* surface)
{
    WaylandRecord* r = InputRecordOf(surface);
    return r ? WaylandInputWindow(*r) : nullptr;
}

static void HideCursor(const WaylandSeat& s)
{
    // A null surface hides the pointer's image. The compositor heeds the request only with the
    // serial of the latest enter, which is why each seat keeps it.
    if (s.pointer)
        wl_pointer_set_cursor(s.pointer, s.enterSerial, nullptr, 0, 0);
}

WaylandSeat* WaylandAddSeat(uint32_t global, wl_seat* seat)
{
    for (WaylandSeat& s : WaylandSeats) {
        if (s.global)
            continue;
        // Cleared before use, so that nothing of an earlier seat stays in the slot.
        s = WaylandSeat{};
        s.global = global;
        s.seat = seat;
        return &s;
    }
    // All slots are taken: the seat still belongs to the caller, which has to destroy it.
    return nullptr;
}

WaylandSeat* WaylandFindSeatByGlobal(uint32_t global)
{
    // Free slots have global 0, so a search for 0 would find one of them; the test on global rules
    // that out.
    for (WaylandSeat& s : WaylandSeats)
        if (global && s.global == global)
            return &s;
    return nullptr;
}

void WaylandPointerEntered(WaylandSeat& s, uint32_t serial, wl_surface* surface, double x,
                           double y)
{
    // Stored before the cursor is hidden below, since HideCursor sends this serial.
    s.enterSerial = serial;
    s.pointerSurface = surface;
    // Where the pointer enters is only the start for the next move and adds nothing to the cursor.
    // Entering at x 2 after leaving another surface at 500, then moving to 5, adds 3 and not -495.
    s.lastX = x;
    s.lastY = y;
    WaylandRecord* r = InputRecordOf(surface);
    if (r && r->blankCursor)
        HideCursor(s);
    // The moment Windows asks the window under the pointer for its cursor.
    if (HWND hwnd = InputWindowOf(surface))
        PostMessage(hwnd, WM_SETCURSOR, (WPARAM)hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void WaylandPointerLeft(WaylandSeat& s)
{
    s.pointerSurface = nullptr;
}

void WaylandPointerMoved(WaylandSeat& s, double x, double y)
{
    // Each seat's pointer is somewhere of its own: a move is from where
    // that one was.
    CursorX += x - s.lastX;
    // The sums stay fractional, so that slow moves count: four of 0.25 make one whole unit, where
    // rounding each would lose them.
    CursorY += y - s.lastY;
    s.lastX = x;
    s.lastY = y;
    // The message carries the position on the surface, cut to whole units (10.7 gives 10), not the
    // summed cursor that WaylandGetCursorPos returns.
    if (HWND hwnd = InputWindowOf(s.pointerSurface))
        PostMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM((int)x, (int)y));
}

void WaylandPointerPressed(WaylandSeat& s, uint32_t button)
{
    HWND hwnd = InputWindowOf(s.pointerSurface);
    if (!hwnd)
        return;
    // A button event brings no position, so the last enter or motion supplies it.
    LPARAM where = MAKELPARAM((int)s.lastX, (int)s.lastY);
    switch (button) {
    case BTN_LEFT:
        PostMessage(hwnd, WM_LBUTTONDOWN, 0, where);
        break;
    case BTN_MIDDLE:
        PostMessage(hwnd, WM_MBUTTONDOWN, 0, where);
        break;
    case BTN_RIGHT:
        PostMessage(hwnd, WM_RBUTTONDOWN, 0, where);
        break;
    // Other buttons, such as the side ones, post nothing.
    default:
        break;
    }
}

// A finger put down is a press of the left button where it touches, as
// Windows makes it for a program that takes no touch input of its own.
void WaylandTouchDown(WaylandSeat&, wl_surface* surface, double x, double y)
{
    // A touch leaves the summed cursor and the seat's pointer position as they were.
    if (HWND hwnd = InputWindowOf(surface))
        PostMessage(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM((int)x, (int)y));
}

void WaylandForgetSurface(wl_surface* surface)
{
    // Surfaces are compared by address alone, so this has to run before a new surface can get the
    // same address. Both kinds of focus are checked in every seat, as several seats may be on one
    // surface.
    for (WaylandSeat& s : WaylandSeats) {
        if (s.pointerSurface == surface)
            s.pointerSurface = nullptr;
        if (s.keyboardSurface == surface)
            s.keyboardSurface = nullptr;
    }
}

static WaylandSeat* Of(void* data)
{
    // The user data is the global's number itself, cast to a pointer, and is not to be
    // dereferenced. A slot's address would be wrong once another seat had taken the slot.
    return WaylandFindSeatByGlobal((uint32_t)(uintptr_t)data);
}

static void OnPointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface,
                           wl_fixed_t x, wl_fixed_t y)
{
    // Wayland's fixed-point numbers count 256ths: 2688 comes out as 10.5.
    if (WaylandSeat* s = Of(data))
        WaylandPointerEntered(*s, serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

static void OnPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*)
{
    if (WaylandSeat* s = Of(data))
        WaylandPointerLeft(*s);
}

static void OnPointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    if (WaylandSeat* s = Of(data))
        WaylandPointerMoved(*s, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

static void OnPointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                            uint32_t state)
{
    WaylandSeat* s = Of(data);
    // Releases are dropped here, so no button-up message is ever posted.
    if (s && state == WL_POINTER_BUTTON_STATE_PRESSED)
        WaylandPointerPressed(*s, button);
}

static void OnPointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value)
{
    WaylandSeat* s = Of(data);
    HWND hwnd = s ? InputWindowOf(s->pointerSurface) : nullptr;
    // Only the sign of value is used below: a scroll of 2 and one of 15 each post one full notch.
    // Zero has no direction and horizontal scrolling has no message here.
    if (!hwnd || axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0)
        return;
    // Positive is down, away from the user: a negative notch on Windows.
    PostMessage(hwnd, WM_MOUSEWHEEL, MAKELPARAM(0, value > 0 ? -WHEEL_DELTA : WHEEL_DELTA),
                MAKELPARAM((int)s->lastX, (int)s->lastY));
}
// These do nothing but must be there: libwayland aborts the process when an event arrives whose
// listener member is null.
static void OnPointerFrame(void*, wl_pointer*) {}
static void OnAxisSource(void*, wl_pointer*, uint32_t) {}
static void OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
static void OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// Filled by name: newer headers add members for events of versions we do
// not bind, which are never sent.
static wl_pointer_listener PointerListener()
{
    wl_pointer_listener l = {};
    l.enter = OnPointerEnter;
    l.leave = OnPointerLeave;
    l.motion = OnPointerMotion;
    l.button = OnPointerButton;
    l.axis = OnPointerAxis;
    l.frame = OnPointerFrame;
    l.axis_source = OnAxisSource;
    l.axis_stop = OnAxisStop;
    l.axis_discrete = OnAxisDiscrete;
    return l;
}

// libwayland keeps the pointer to the listener and not a copy, so this has to outlive every
// pointer it is added to.
static const wl_pointer_listener POINTER_LISTENER = PointerListener();

static void ForgetKeymap(WaylandSeat& s)
{
    if (s.keyState)
        xkb_state_unref(s.keyState);
    if (s.keymap)
        xkb_keymap_unref(s.keymap);
    // Null again, so that a second call does nothing and WaylandIsCloseKey sees that there is no
    // keymap.
    s.keyState = nullptr;
    s.keymap = nullptr;
}

static void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    WaylandSeat* s = Of(data);
    if (!s) {
        // The descriptor is ours once the event arrives, so it is closed on this path too;
        // otherwise each keymap would leak one.
        close(fd);
        return;
    }
    // The old keymap goes first: if the new one cannot be mapped or compiled, both pointers stay
    // null and the close key is told by its kernel code.
    ForgetKeymap(*s);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            if (!KeyContext)
                KeyContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            if (KeyContext)
                s->keymap = xkb_keymap_new_from_string(KeyContext, (const char*)text,
                                                       XKB_KEYMAP_FORMAT_TEXT_V1,
                                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
            // The compiled keymap does not refer to the text, so the mapping can go at once.
            munmap(text, size);
        }
    }
    close(fd);
    if (s->keymap)
        s->keyState = xkb_state_new(s->keymap);
}

// The array of keys already held down is ignored: a key pressed before the focus came does not
// count as a press here.
static void OnKeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*)
{
    if (WaylandSeat* s = Of(data))
        s->keyboardSurface = surface;
}

static void OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*)
{
    if (WaylandSeat* s = Of(data))
        s->keyboardSurface = nullptr;
}

// What closes -window's own window, as it closes a hack's: by the symbol,
// whatever the layout. Without a keymap (the compositor's failed to
// compile) the kernel's key is all there is, and Escape and Q stand where a
// US layout has them.
bool WaylandIsCloseKey(const WaylandSeat& s, uint32_t keycode)
{
    if (!s.keyState) {
        // Back to the kernel's code: 9 gives 1, which is KEY_ESC, and 24 gives 16, KEY_Q.
        uint32_t key = keycode - XKB_KEYCODE_OFFSET;
        return key == KEY_ESC || key == KEY_Q;
    }
    // The state follows the modifiers and layout last told by OnModifiers. A key that yields no
    // symbol, or several, gives XKB_KEY_NoSymbol.
    return UserClosesOwnWindow(xkb_state_key_get_one_sym(s.keyState, keycode));
}

void WaylandKeyPressed(WaylandSeat& s, uint32_t keycode)
{
    WaylandRecord* r = InputRecordOf(s.keyboardSurface);
    if (!r)
        return;
    // Keys on a host window stop here: the close key closes it, and any other is swallowed without
    // a message.
    if (r->host) {
        if (WaylandIsCloseKey(s, keycode))
            WaylandCloseOwnWindow();
        return;
    }
    // wParam is the X key code, as on X: which key it is does not matter.
    if (HWND hwnd = WaylandInputWindow(*r))
        PostMessage(hwnd, WM_KEYDOWN, keycode, 1);
}

static void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    WaylandSeat* s = Of(data);
    // The offset is added once, here: what is called from this point on takes X key codes.
    // Releases are dropped, so no WM_KEYUP is posted.
    if (s && state == WL_KEYBOARD_KEY_STATE_PRESSED)
        WaylandKeyPressed(*s, key + XKB_KEYCODE_OFFSET);
}

static void OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                        uint32_t locked, uint32_t group)
{
    WaylandSeat* s = Of(data);
    // The compositor has already worked out the effective layout, so group goes in as the locked
    // layout and the other two layout arguments are 0.
    if (s && s->keyState)
        xkb_state_update_mask(s->keyState, depressed, latched, locked, 0, 0, group);
}

// At the versions bound here repeating a held key is the client's work. As the rate is ignored, a
// held key posts one WM_KEYDOWN.
static void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

static const wl_keyboard_listener KEYBOARD_LISTENER = {
    OnKeymap, OnKeyboardEnter, OnKeyboardLeave, OnKey, OnModifiers, OnRepeatInfo,
};

static void OnTouchDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface* surface, int32_t,
                        wl_fixed_t x, wl_fixed_t y)
{
    if (WaylandSeat* s = Of(data))
        WaylandTouchDown(*s, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

// Only the finger's first contact matters: lifting or moving it posts nothing.
static void OnTouchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t) {}
static void OnTouchMotion(void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {}
static void OnTouchFrame(void*, wl_touch*) {}
static void OnTouchCancel(void*, wl_touch*) {}

// Filled by name: newer headers add members for events of versions we do
// not bind, which are never sent.
static wl_touch_listener TouchListener()
{
    wl_touch_listener l = {};
    l.down = OnTouchDown;
    l.up = OnTouchUp;
    l.motion = OnTouchMotion;
    l.frame = OnTouchFrame;
    l.cancel = OnTouchCancel;
    return l;
}

static const wl_touch_listener TOUCH_LISTENER = TouchListener();

static void ReleasePointer(WaylandSeat& s)
{
    if (s.pointer)
        wl_pointer_release(s.pointer);
    s.pointer = nullptr;
    // No leave event comes for a released pointer, so its focus is cleared by hand.
    s.pointerSurface = nullptr;
}

static void ReleaseKeyboard(WaylandSeat& s)
{
    if (s.keyboard)
        wl_keyboard_release(s.keyboard);
    s.keyboard = nullptr;
    s.keyboardSurface = nullptr;
    ForgetKeymap(s);
}

static void ReleaseTouch(WaylandSeat& s)
{
    if (s.touch)
        wl_touch_release(s.touch);
    s.touch = nullptr;
}

static void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    WaylandSeat* s = Of(data);
    if (!s)
        return;
    void* global = (void*)(uintptr_t)s->global;
    // Each event gives the whole set, not a change: pointer and keyboard (1 + 2 = 3) followed by 2
    // means the pointer has gone and the keyboard stays. A device already held is not asked for
    // again.
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    bool touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    if (pointer && !s->pointer) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &POINTER_LISTENER, global);
    } else if (!pointer) {
        ReleasePointer(*s);
    }
    if (keyboard && !s->keyboard) {
        s->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s->keyboard, &KEYBOARD_LISTENER, global);
    } else if (!keyboard) {
        ReleaseKeyboard(*s);
    }
    if (touch && !s->touch) {
        s->touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(s->touch, &TOUCH_LISTENER, global);
    } else if (!touch) {
        ReleaseTouch(*s);
    }
}

static void OnSeatName(void*, wl_seat*, const char*) {}

static const wl_seat_listener SEAT_LISTENER = {OnCapabilities, OnSeatName};

void WaylandBindSeat(wl_registry* registry, uint32_t global, uint32_t version)
{
    // The lower of the two versions is bound, as asking for more than is offered is a protocol
    // error: an offer of 9 gives 5, one of 3 gives 3.
    wl_seat* seat = (wl_seat*)wl_registry_bind(registry, global, &wl_seat_interface,
                                               version < SEAT_VERSION ? version : SEAT_VERSION);
    if (!WaylandAddSeat(global, seat)) {
        // With no slot the seat is ignored from here on, and its later removal finds nothing to
        // release.
        wl_seat_destroy(seat);
        return;
    }
    wl_seat_add_listener(seat, &SEAT_LISTENER, (void*)(uintptr_t)global);
}

static void ReleaseSeat(WaylandSeat& s)
{
    ReleasePointer(s);
    ReleaseKeyboard(s);
    ReleaseTouch(s);
    // The release request exists from version 5 on; for an older seat only the client's own object
    // can be destroyed.
    if (wl_seat_get_version(s.seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(s.seat);
    else
        wl_seat_destroy(s.seat);
    // This also sets global to 0, which frees the slot for the next seat.
    s = WaylandSeat{};
}

bool WaylandSeatGlobalRemoved(uint32_t global)
{
    WaylandSeat* s = WaylandFindSeatByGlobal(global);
    if (s)
        ReleaseSeat(*s);
    // False means the name was no seat held here, as the registry reports removed globals of every
    // kind.
    return s != nullptr;
}

void WaylandReleaseSeats()
{
    // Must run while the connection is open, as WaylandDisconnect does it: each release is a
    // request on it.
    for (WaylandSeat& s : WaylandSeats)
        if (s.global)
            ReleaseSeat(s);
    WaylandForgetSeats();
}

void WaylandForgetSeats()
{
    for (WaylandSeat& s : WaylandSeats) {
        // Keymaps belong to xkbcommon and outlive the connection, so they are freed even here,
        // where the Wayland objects are merely dropped. WaylandConnect calls this after it has
        // disconnected.
        ForgetKeymap(s);
        s = WaylandSeat{};
    }
    CursorX = CursorY = 0;
}

BOOL WaylandGetCursorPos(POINT* point)
{
    // Rounded to the nearest, halves away from zero: 10.5 gives 11 and -10.5 gives -11.
    point->x = (LONG)std::lround(CursorX);
    point->y = (LONG)std::lround(CursorY);
    return TRUE;
}

// Wayland has a cursor per pointer focus: it is set for the surface the
// pointer is over, and again each time it comes over one of ours.
void WaylandSetWindowCursor(HWND hwnd, HCURSOR cursor)
{
    WaylandRecord* top = WaylandTopLevelOf(hwnd);
    if (!top)
        return;
    // Kept on the top-level for WaylandPointerEntered, which hides the cursor again at each enter.
    // A cursor other than null only clears the flag.
    top->blankCursor = cursor == nullptr;
    if (!top->blankCursor)
        return;
    // A pointer over a cover counts as well when top is the full-screen window, since
    // InputRecordOf leads from the cover to it.
    for (const WaylandSeat& s : WaylandSeats)
        if (s.pointer && s.pointerSurface && InputRecordOf(s.pointerSurface) == top)
            HideCursor(s);
}
