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

static wl_pointer* Pointer;
static wl_keyboard* Keyboard;
static uint32_t EnterSerial;
static wl_surface* PointerSurface;
static wl_surface* KeyboardSurface;
static double LastX, LastY;
static double CursorX, CursorY;

static xkb_context* KeyContext;
static xkb_keymap* Keymap;
static xkb_state* KeyState;

// The top-level whose input a surface takes: its own, or for a cover of
// another output, the full-screen window's.
static WaylandRecord* InputRecordOf(wl_surface* surface)
{
    if (!WaylandIsCover(surface))
        return WaylandRecordOfSurface(surface);
    for (WaylandRecord& r : WaylandWindows)
        if (r.hwnd && r.fullScreen)
            return &r;
    return nullptr;
}

static HWND InputWindowOf(wl_surface* surface)
{
    WaylandRecord* r = InputRecordOf(surface);
    return r ? WaylandInputWindow(*r) : nullptr;
}

static void HideCursor()
{
    wl_pointer_set_cursor(Pointer, EnterSerial, nullptr, 0, 0);
}

static void OnPointerEnter(void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                           wl_fixed_t y)
{
    EnterSerial = serial;
    PointerSurface = surface;
    LastX = wl_fixed_to_double(x);
    LastY = wl_fixed_to_double(y);
    WaylandRecord* r = InputRecordOf(surface);
    if (r && r->blankCursor)
        HideCursor();
    // The moment Windows asks the window under the pointer for its cursor.
    if (HWND hwnd = InputWindowOf(surface))
        PostMessage(hwnd, WM_SETCURSOR, (WPARAM)hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

static void OnPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*)
{
    PointerSurface = nullptr;
}

static void OnPointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    double nowX = wl_fixed_to_double(x), nowY = wl_fixed_to_double(y);
    CursorX += nowX - LastX;
    CursorY += nowY - LastY;
    LastX = nowX;
    LastY = nowY;
    if (HWND hwnd = InputWindowOf(PointerSurface))
        PostMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM((int)nowX, (int)nowY));
}

static void OnPointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                            uint32_t state)
{
    HWND hwnd = InputWindowOf(PointerSurface);
    if (!hwnd || state != WL_POINTER_BUTTON_STATE_PRESSED)
        return;
    LPARAM where = MAKELPARAM((int)LastX, (int)LastY);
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
    default:
        break;
    }
}

static void OnPointerAxis(void*, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value)
{
    HWND hwnd = InputWindowOf(PointerSurface);
    if (!hwnd || axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0)
        return;
    // Positive is down, away from the user: a negative notch on Windows.
    PostMessage(hwnd, WM_MOUSEWHEEL, MAKELPARAM(0, value > 0 ? -WHEEL_DELTA : WHEEL_DELTA),
                MAKELPARAM((int)LastX, (int)LastY));
}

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

static const wl_pointer_listener POINTER_LISTENER = PointerListener();

static void ForgetKeymap()
{
    if (KeyState)
        xkb_state_unref(KeyState);
    if (Keymap)
        xkb_keymap_unref(Keymap);
    KeyState = nullptr;
    Keymap = nullptr;
}

static void OnKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    ForgetKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            if (!KeyContext)
                KeyContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            if (KeyContext)
                Keymap = xkb_keymap_new_from_string(KeyContext, (const char*)text,
                                                    XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
    }
    close(fd);
    if (Keymap)
        KeyState = xkb_state_new(Keymap);
}

static void OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*)
{
    KeyboardSurface = surface;
}

static void OnKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*)
{
    KeyboardSurface = nullptr;
}

// What closes -window's own window, as it closes a hack's: by the symbol,
// whatever the layout. Without a keymap (the compositor's failed to
// compile) the kernel's key is all there is, and Escape and Q stand where a
// US layout has them.
static bool IsCloseKey(uint32_t key)
{
    if (!KeyState)
        return key == KEY_ESC || key == KEY_Q;
    xkb_keysym_t symbol = xkb_state_key_get_one_sym(KeyState, key + XKB_KEYCODE_OFFSET);
    return UserClosesOwnWindow(symbol);
}

static void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
        return;
    uint32_t keycode = key + XKB_KEYCODE_OFFSET;
    WaylandRecord* r = InputRecordOf(KeyboardSurface);
    if (!r)
        return;
    if (r->host) {
        if (IsCloseKey(key))
            WaylandCloseOwnWindow();
        return;
    }
    // wParam is the X key code, as on X: which key it is does not matter.
    if (HWND hwnd = WaylandInputWindow(*r))
        PostMessage(hwnd, WM_KEYDOWN, keycode, 1);
}

static void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                        uint32_t locked, uint32_t group)
{
    if (KeyState)
        xkb_state_update_mask(KeyState, depressed, latched, locked, 0, 0, group);
}

static void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

static const wl_keyboard_listener KEYBOARD_LISTENER = {
    OnKeymap, OnKeyboardEnter, OnKeyboardLeave, OnKey, OnModifiers, OnRepeatInfo,
};

static void OnCapabilities(void*, wl_seat* seat, uint32_t capabilities)
{
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !Pointer) {
        Pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(Pointer, &POINTER_LISTENER, nullptr);
    } else if (!pointer && Pointer) {
        wl_pointer_release(Pointer);
        Pointer = nullptr;
        PointerSurface = nullptr;
    }
    if (keyboard && !Keyboard) {
        Keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(Keyboard, &KEYBOARD_LISTENER, nullptr);
    } else if (!keyboard && Keyboard) {
        wl_keyboard_release(Keyboard);
        Keyboard = nullptr;
        KeyboardSurface = nullptr;
    }
}

static void OnSeatName(void*, wl_seat*, const char*) {}

static const wl_seat_listener SEAT_LISTENER = {OnCapabilities, OnSeatName};

void WaylandWatchSeat(wl_seat* seat)
{
    wl_seat_add_listener(seat, &SEAT_LISTENER, nullptr);
}

BOOL WaylandGetCursorPos(POINT* point)
{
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
    top->blankCursor = cursor == nullptr;
    if (top->blankCursor && Pointer && PointerSurface && InputRecordOf(PointerSurface) == top)
        HideCursor();
}
