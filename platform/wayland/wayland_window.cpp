#include "platform/wayland/wayland_window.h"

#include "platform/user/driver_services.h"
#include "platform/user/message_queue.h"
#include "platform/user/own_window.h"
#include "platform/user/window.h"
#include "platform/wayland/wayland_cover.h"
#include "platform/wayland/wayland_decor.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_input.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#if WIRLO_HAVE_FRACTIONAL_SCALE_V1
#include "fractional-scale-v1-client-protocol.h"
#endif

#include <cmath>
#include <wayland-egl.h>

static const char APP_ID[] = "wirlo";

static HWND OwnWindow;
// Its size, as made and then as the compositor configured it: the host's
// client area, which the windows of ours inside it fill.
static int OwnWidth, OwnHeight;

static HWND Handle(void* data)
{
    return (HWND)data;
}

// Each of the portable half's windows drawn in outer: on its surface, for
// a top-level.
static int WindowsIn(HWND outer, HWND* windows)
{
    int count = USER_SERVICES.windowsInside(outer, windows, MAX_WAYLAND_WINDOWS);
    return count < MAX_WAYLAND_WINDOWS ? count : MAX_WAYLAND_WINDOWS;
}

static int WindowsOn(const WaylandRecord& top, HWND* windows)
{
    return WindowsIn(top.hwnd, windows);
}

void WaylandReportViewable(WaylandRecord& topLevel, bool viewable)
{
    HWND windows[MAX_WAYLAND_WINDOWS];
    for (int i = 0, count = WindowsOn(topLevel, windows); i < count; ++i)
        UserWindowViewable(windows[i], viewable);
}

void WaylandSurfaceSize(const WaylandRecord& top, int* width, int* height)
{
    SIZE size = {OwnWidth, OwnHeight};
    if (top.hwnd != OwnWindow && !USER_SERVICES.clientSize(top.hwnd, &size))
        size = SIZE{0, 0};
    *width = size.cx;
    *height = size.cy;
}

// The surface's new size, told to the portable half, which lays out the
// windows drawn on it.
static void TakeSize(WaylandRecord& top, int width, int height)
{
    if (top.hwnd == OwnWindow) {
        OwnWidth = width;
        OwnHeight = height;
    }
    if (top.eglWindow)
        wl_egl_window_resize(top.eglWindow, width, height, 0, 0);
    UserWindowResized(top.hwnd, width, height);
}

// The scale a surface is drawn at: the compositor's preference where it
// tells one, else the largest of the outputs it is on (it is seen sharp on
// each), else, before it is on any, the largest there is.
static int ScaleOf(const WaylandRecord& top)
{
    if (top.preferredScale > 0)
        return top.preferredScale;
    int largest = 0;
    for (wl_output* output : top.entered)
        if (const WaylandOutput* o = WaylandFindOutput(output))
            largest = o->scale > largest ? o->scale : largest;
    return (largest > 0 ? largest : WaylandLargestScale()) * SCALE_UNIT;
}

// A fractional scale needs the viewport to show the buffer at the logical
// size; without one the surface is drawn at the next whole scale up.
static void ApplyScale(WaylandRecord& top, int scale)
{
    bool fractional = scale % SCALE_UNIT != 0 && top.viewport && top.logicalWidth > 0 &&
                      top.logicalHeight > 0;
    if (!fractional)
        scale = (scale + SCALE_UNIT - 1) / SCALE_UNIT * SCALE_UNIT;
    top.scale = scale;
    // Both come into force with the next commit, the swap of a buffer of
    // the new size.
    wl_surface_set_buffer_scale(top.surface, fractional ? 1 : scale / SCALE_UNIT);
    if (top.viewport) {
        if (fractional)
            wp_viewport_set_destination(top.viewport, top.logicalWidth, top.logicalHeight);
        else
            wp_viewport_set_destination(top.viewport, -1, -1);
    }
}

static int DevicePixels(int logical, int scale)
{
    return (int)std::lround((double)logical * scale / SCALE_UNIT);
}

// After a new logical size or a new scale: the buffer in device pixels,
// which the windows drawn on it are told of. The scale is applied again
// even where it stays: at a fractional one the viewport's destination is
// the logical size, which may be new (-window's first configure leaves
// the size to us, the next one tiles it).
static void Rescale(WaylandRecord& top)
{
    ApplyScale(top, ScaleOf(top));
    int width = DevicePixels(top.logicalWidth, top.scale);
    int height = DevicePixels(top.logicalHeight, top.scale);
    int nowWidth, nowHeight;
    WaylandSurfaceSize(top, &nowWidth, &nowHeight);
    if (width != nowWidth || height != nowHeight)
        TakeSize(top, width, height);
}

// A surface not configured yet takes its scale with its first configure.
static void RescaleAll()
{
    for (WaylandRecord& r : WaylandWindows)
        if (r.hwnd && r.surface && r.configured)
            Rescale(r);
}

static void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                wl_array*)
{
    // Zero: the size is ours to choose, and stays as it is.
    if (WaylandRecord* r = WaylandFindRecord(Handle(data))) {
        r->pendingWidth = width;
        r->pendingHeight = height;
    }
}

static void OnToplevelClose(void* data, xdg_toplevel*)
{
    HWND hwnd = Handle(data);
    if (hwnd == OwnWindow)
        WaylandCloseOwnWindow();
    else
        PostMessage(hwnd, WM_CLOSE, 0, 0);
}

// Filled by name: newer protocols add events of versions we do not bind.
static xdg_toplevel_listener ToplevelListener()
{
    xdg_toplevel_listener l = {};
    l.configure = OnToplevelConfigure;
    l.close = OnToplevelClose;
    return l;
}

static const xdg_toplevel_listener TOPLEVEL_LISTENER = ToplevelListener();

void WaylandConfigured(WaylandRecord& r, int askedWidth, int askedHeight)
{
    // Zero: the size is ours to choose, and stays the one asked for.
    if (askedWidth > 0 && askedHeight > 0) {
        r.logicalWidth = askedWidth;
        r.logicalHeight = askedHeight;
    } else if (r.logicalWidth <= 0 || r.logicalHeight <= 0) {
        WaylandSurfaceSize(r, &r.logicalWidth, &r.logicalHeight);
    }
    Rescale(r);
    // Until its first frame the surface is not mapped, and no one can ask
    // for frames: it counts as seen, so that the first one is drawn.
    if (!r.configured) {
        r.configured = true;
        WaylandReportViewable(r, true);
    }
    HWND windows[MAX_WAYLAND_WINDOWS];
    for (int i = 0, count = WindowsOn(r, windows); i < count; ++i)
        UserWindowExposed(windows[i]);
}

static void OnSurfaceConfigure(void* data, xdg_surface* shellSurface, uint32_t serial)
{
    xdg_surface_ack_configure(shellSurface, serial);
    if (WaylandRecord* r = WaylandFindRecord(Handle(data)))
        WaylandConfigured(*r, r->pendingWidth, r->pendingHeight);
}

static const xdg_surface_listener SURFACE_LISTENER = {OnSurfaceConfigure};

static bool Entered(const WaylandRecord& r, wl_output* output)
{
    for (wl_output* slot : r.entered)
        if (output && slot == output)
            return true;
    return false;
}

static void OnEnterOutput(void* data, wl_surface*, wl_output* output)
{
    WaylandRecord* r = WaylandFindRecord(Handle(data));
    if (!r || !WaylandFindOutput(output) || Entered(*r, output))
        return;
    for (wl_output*& slot : r->entered)
        if (!slot) {
            slot = output;
            break;
        }
    // Shown where the compositor put it: every other output is covered. A
    // surface that spans two outputs for a moment (its first size the
    // layout's, before the compositor fits it to its output) keeps the
    // home it has while it is still on it.
    if (r->fullScreen && (!r->home || r->home == output || !Entered(*r, r->home))) {
        r->home = output;
        r->homeless = false;
        WaylandCoverOtherOutputs(output);
    }
    Rescale(*r);
}

static void Leave(WaylandRecord& r, wl_output* output)
{
    for (wl_output*& slot : r.entered)
        if (slot == output)
            slot = nullptr;
}

// Moved off its home onto another output it is on as well, the full-screen
// window is at home there.
static void OnLeaveOutput(void* data, wl_surface*, wl_output* output)
{
    WaylandRecord* r = WaylandFindRecord(Handle(data));
    if (!r)
        return;
    Leave(*r, output);
    if (r->fullScreen && r->home == output)
        for (wl_output* other : r->entered)
            if (other) {
                r->home = other;
                WaylandCoverOtherOutputs(other);
                break;
            }
    Rescale(*r);
}

#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
static void OnPreferredBufferScale(void* data, wl_surface*, int32_t scale)
{
    WaylandRecord* r = WaylandFindRecord(Handle(data));
    // A fractional preference, where told, is the finer.
    if (r && scale > 0 && !r->fractionalScale) {
        r->preferredScale = scale * SCALE_UNIT;
        Rescale(*r);
    }
}

static void OnPreferredBufferTransform(void*, wl_surface*, uint32_t) {}
#endif

// Filled by name: newer headers add events of versions we do not bind.
static wl_surface_listener SurfaceListener()
{
    wl_surface_listener l = {};
    l.enter = OnEnterOutput;
    l.leave = OnLeaveOutput;
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    l.preferred_buffer_scale = OnPreferredBufferScale;
    l.preferred_buffer_transform = OnPreferredBufferTransform;
#endif
    return l;
}

static const wl_surface_listener SURFACE_OUTPUT_LISTENER = SurfaceListener();

#if WIRLO_HAVE_FRACTIONAL_SCALE_V1
static void OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
    if (WaylandRecord* r = WaylandFindRecord(Handle(data))) {
        r->preferredScale = (int)scale;
        Rescale(*r);
    }
}

static const wp_fractional_scale_v1_listener FRACTIONAL_SCALE_LISTENER = {OnPreferredScale};
#endif

// Where the compositor scales by fractions, it says by how much, and the
// viewport shows the buffer drawn at that scale at the logical size.
static void WatchScale(WaylandRecord& r)
{
    wl_surface_add_listener(r.surface, &SURFACE_OUTPUT_LISTENER, r.hwnd);
#if WIRLO_HAVE_FRACTIONAL_SCALE_V1
    if (Wayland.fractionalScale && Wayland.viewporter) {
        r.viewport = wp_viewporter_get_viewport(Wayland.viewporter, r.surface);
        r.fractionalScale =
            wp_fractional_scale_manager_v1_get_fractional_scale(Wayland.fractionalScale, r.surface);
        wp_fractional_scale_v1_add_listener(r.fractionalScale, &FRACTIONAL_SCALE_LISTENER, r.hwnd);
    }
#endif
    // Until the compositor says otherwise, the size asked for, at 1: the
    // first configure, before any frame, tells the size and the scale.
    r.scale = SCALE_UNIT;
}

static bool MakeTopLevel(WaylandRecord& r, const char* title, bool fullScreen)
{
    r.surface = wl_compositor_create_surface(Wayland.compositor);
    if (!r.surface)
        return false;
    WatchScale(r);
    if (r.host &&
        WaylandDecorate(r, title, APP_ID, USER_OWN_WINDOW_MIN_SIZE, USER_OWN_WINDOW_MIN_SIZE))
        return true;
    r.shellSurface = xdg_wm_base_get_xdg_surface(Wayland.shell, r.surface);
    r.toplevel = xdg_surface_get_toplevel(r.shellSurface);
    xdg_surface_add_listener(r.shellSurface, &SURFACE_LISTENER, r.hwnd);
    xdg_toplevel_add_listener(r.toplevel, &TOPLEVEL_LISTENER, r.hwnd);
    xdg_toplevel_set_title(r.toplevel, title);
    xdg_toplevel_set_app_id(r.toplevel, APP_ID);
    // The compositor picks the output, the one the user is at; the others
    // are covered once it has shown the window there.
    if (fullScreen) {
        r.fullScreen = true;
        xdg_toplevel_set_fullscreen(r.toplevel, nullptr);
    }
    return true;
}

static void DestroyTopLevel(WaylandRecord& r)
{
    if (r.fullScreen)
        WaylandUncoverOutputs();
    WaylandReleaseSurface(r);
    WaylandForgetSurface(r.surface);
    if (r.frame)
        wl_callback_destroy(r.frame);
    if (r.viewport)
        wp_viewport_destroy(r.viewport);
#if WIRLO_HAVE_FRACTIONAL_SCALE_V1
    if (r.fractionalScale)
        wp_fractional_scale_v1_destroy(r.fractionalScale);
#endif
    WaylandUndecorate(r);
    if (r.toplevel)
        xdg_toplevel_destroy(r.toplevel);
    if (r.shellSurface)
        xdg_surface_destroy(r.shellSurface);
    if (r.surface)
        wl_surface_destroy(r.surface);
}

static void ForgetRecord(HWND hwnd)
{
    if (WaylandRecord* r = WaylandFindRecord(hwnd)) {
        DestroyTopLevel(*r);
        *r = WaylandRecord{};
    }
}

// The window and every one of ours drawn in it: natively, they are one.
static void Forget(HWND hwnd)
{
    HWND windows[MAX_WAYLAND_WINDOWS];
    for (int i = 0, count = WindowsIn(hwnd, windows); i < count; ++i)
        ForgetRecord(windows[i]);
    ForgetRecord(hwnd);
}

HWND WaylandCreateWindow(const NativeWindowRequest& request)
{
    // A window inside another client's has nothing to be drawn on.
    if (request.parent && !WaylandFindRecord(request.parent))
        return nullptr;
    WaylandRecord* r = WaylandNewRecord();
    if (!r)
        return nullptr;
    if (!request.parent && !MakeTopLevel(*r, request.title, request.topMost)) {
        Forget(r->hwnd);
        return nullptr;
    }
    return r->hwnd;
}

void WaylandDestroyWindow(HWND hwnd)
{
    Forget(hwnd);
    wl_display_flush(Wayland.display);
}

void WaylandShowWindow(HWND hwnd, bool topLevel)
{
    // The first commit, with no buffer yet, asks the compositor for the
    // first configure.
    WaylandRecord* r = WaylandFindRecord(hwnd);
    if (topLevel && r && r->surface)
        wl_surface_commit(r->surface);
}

// The compositor places and sizes top-levels, and keeps a full-screen one
// in front; a window drawn on one takes its surface's size at once, in
// device pixels, whatever size it is asked for (the virtual screen's
// logical size, after a display change).
BOOL WaylandSetWindowPos(HWND hwnd, HWND, int, int, int, int, UINT flags)
{
    WaylandRecord* r = WaylandFindRecord(hwnd);
    if (!r)
        return FALSE;
    WaylandRecord* top = WaylandTopLevelOf(hwnd);
    if (!r->surface && top && !(flags & SWP_NOSIZE)) {
        int width, height;
        WaylandSurfaceSize(*top, &width, &height);
        UserWindowResized(hwnd, width, height);
    }
    return TRUE;
}

bool WaylandWindowExists(HWND hwnd)
{
    return WaylandFindRecord(hwnd) != nullptr;
}

// Of windows not the portable half's: -window's own, the one host there is.
BOOL WaylandClientRect(HWND hwnd, RECT* rect)
{
    if (!hwnd || hwnd != OwnWindow)
        return FALSE;
    *rect = RECT{0, 0, OwnWidth, OwnHeight};
    return TRUE;
}

// The screen is the outputs' logical space, as the compositor lays them
// out: the full-screen window's output, or the first, is the primary one.
int WaylandGetSystemMetrics(int index)
{
    int x, y, width, height;
    WaylandVirtualScreen(&x, &y, &width, &height);
    const WaylandOutput* primary = nullptr;
    for (const WaylandRecord& r : WaylandWindows)
        if (r.hwnd && r.fullScreen && r.home)
            primary = WaylandFindOutput(r.home);
    for (const WaylandOutput& o : WaylandOutputs)
        if (!primary && o.global && o.done)
            primary = &o;
    switch (index) {
    case SM_CXSCREEN:
        return primary ? primary->width : 0;
    case SM_CYSCREEN:
        return primary ? primary->height : 0;
    case SM_XVIRTUALSCREEN:
        return x;
    case SM_YVIRTUALSCREEN:
        return y;
    case SM_CXVIRTUALSCREEN:
        return width;
    case SM_CYVIRTUALSCREEN:
        return height;
    default:
        return 0;
    }
}

// Our windows fill their surfaces, and a surface's place is the
// compositor's secret: its corner stands for the screen's.
BOOL WaylandClientToScreen(HWND hwnd, POINT*)
{
    return WaylandFindRecord(hwnd) ? TRUE : FALSE;
}

HWND WaylandCreateOwnWindow()
{
    WaylandRecord* r = WaylandNewRecord();
    if (!r)
        return nullptr;
    r->host = true;
    OwnWidth = OwnHeight = USER_OWN_WINDOW_SIZE;
    if (!MakeTopLevel(*r, USER_OWN_WINDOW_TITLE, false)) {
        Forget(r->hwnd);
        return nullptr;
    }
    // Undecorated where libdecor cannot be had: the compositor's window still.
    if (r->toplevel) {
        xdg_toplevel_set_min_size(r->toplevel, USER_OWN_WINDOW_MIN_SIZE, USER_OWN_WINDOW_MIN_SIZE);
        wl_surface_commit(r->surface);
    }
    OwnWindow = r->hwnd;
    return OwnWindow;
}

void WaylandCloseOwnWindow()
{
    HWND host = OwnWindow;
    if (!host)
        return;
    OwnWindow = nullptr;
    // The windows inside are gone with it natively: the portable half
    // destroys them without asking the driver, so their records are
    // forgotten here, once the preview has heard WM_DESTROY and released
    // its GL.
    HWND windows[MAX_WAYLAND_WINDOWS];
    int count = WindowsIn(host, windows);
    UserWindowGone(host);
    for (int i = 0; i < count; ++i)
        ForgetRecord(windows[i]);
    ForgetRecord(host);
    wl_display_flush(Wayland.display);
}

// The first usable output other than the one that went.
static wl_output* AnotherOutput(wl_output* gone)
{
    for (const WaylandOutput& o : WaylandOutputs)
        if (o.global && o.done && o.output != gone)
            return o.output;
    return nullptr;
}

// A full-screen window whose output went is put full screen on another,
// whose cover goes: the saver keeps drawing where it can be seen.
static void FindHome(WaylandRecord& r, wl_output* gone)
{
    wl_output* output = AnotherOutput(gone);
    if (!output)
        return;
    WaylandUncoverOutput(output);
    xdg_toplevel_set_fullscreen(r.toplevel, output);
    r.home = output;
    r.homeless = false;
}

void WaylandOutputChanged(bool first)
{
    for (WaylandRecord& r : WaylandWindows) {
        if (!r.hwnd || !r.fullScreen)
            continue;
        if (r.homeless)
            FindHome(r, nullptr);
        else if (first && r.home)
            WaylandCoverOtherOutputs(r.home);
    }
    RescaleAll();
}

void WaylandOutputGone(wl_output* output)
{
    WaylandUncoverOutput(output);
    for (WaylandRecord& r : WaylandWindows) {
        if (!r.hwnd || !r.surface)
            continue;
        Leave(r, output);
        if (r.fullScreen && r.home == output) {
            r.home = nullptr;
            r.homeless = true;
            FindHome(r, output);
        }
    }
    RescaleAll();
}
