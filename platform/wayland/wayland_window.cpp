#include "platform/wayland/wayland_window.h"

#include "platform/user/driver_services.h"
#include "platform/user/message_queue.h"
#include "platform/user/own_window.h"
#include "platform/user/window.h"
#include "platform/wayland/wayland_cover.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_egl.h"
#include "xdg-shell-client-protocol.h"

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

static void OnSurfaceConfigure(void* data, xdg_surface* shellSurface, uint32_t serial)
{
    xdg_surface_ack_configure(shellSurface, serial);
    WaylandRecord* r = WaylandFindRecord(Handle(data));
    if (!r)
        return;
    int width, height;
    WaylandSurfaceSize(*r, &width, &height);
    if (r->pendingWidth > 0 && r->pendingHeight > 0 &&
        (r->pendingWidth != width || r->pendingHeight != height))
        TakeSize(*r, r->pendingWidth, r->pendingHeight);
    // Until its first frame the surface is not mapped, and no one can ask
    // for frames: it counts as seen, so that the first one is drawn.
    if (!r->configured) {
        r->configured = true;
        WaylandReportViewable(*r, true);
    }
    HWND windows[MAX_WAYLAND_WINDOWS];
    for (int i = 0, count = WindowsOn(*r, windows); i < count; ++i)
        UserWindowExposed(windows[i]);
}

static const xdg_surface_listener SURFACE_LISTENER = {OnSurfaceConfigure};

static void OnEnterOutput(void*, wl_surface*, wl_output* output)
{
    WaylandCoverOtherOutputs(output);
}

static void OnLeaveOutput(void*, wl_surface*, wl_output*) {}

// Filled by name: newer headers add events of versions we do not bind.
static wl_surface_listener FullScreenSurfaceListener()
{
    wl_surface_listener l = {};
    l.enter = OnEnterOutput;
    l.leave = OnLeaveOutput;
    return l;
}

static const wl_surface_listener FULL_SCREEN_SURFACE_LISTENER = FullScreenSurfaceListener();

static bool MakeTopLevel(WaylandRecord& r, const char* title, bool fullScreen)
{
    r.surface = wl_compositor_create_surface(Wayland.compositor);
    if (!r.surface)
        return false;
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
        wl_surface_add_listener(r.surface, &FULL_SCREEN_SURFACE_LISTENER, nullptr);
    }
    return true;
}

static void DestroyTopLevel(WaylandRecord& r)
{
    if (r.fullScreen)
        WaylandUncoverOutputs();
    WaylandReleaseSurface(r);
    if (r.frame)
        wl_callback_destroy(r.frame);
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
// in front; a window drawn on one takes any size it is given at once.
BOOL WaylandSetWindowPos(HWND hwnd, HWND, int, int, int width, int height, UINT flags)
{
    WaylandRecord* r = WaylandFindRecord(hwnd);
    if (!r)
        return FALSE;
    if (!r->surface && !(flags & SWP_NOSIZE))
        UserWindowResized(hwnd, width, height);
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

// A client learns no output's place; the screen is the one a full-screen
// window is put on, of the size of the first output's mode.
int WaylandGetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return Wayland.outputWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return Wayland.outputHeight;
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
    xdg_toplevel_set_min_size(r->toplevel, USER_OWN_WINDOW_MIN_SIZE, USER_OWN_WINDOW_MIN_SIZE);
    wl_surface_commit(r->surface);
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
