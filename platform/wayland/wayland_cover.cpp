/*
 * Puts a black full-screen window on the bound outputs the saver does not draw on, and takes them
 * down again. A slot of Covers goes with the output of the same index, and a null surface marks it
 * free. Making a cover only commits an empty surface; the pixel is attached when the compositor's
 * configure event is dispatched. The covers share one black buffer, made on first need and
 * destroyed after them.
 */
#include "platform/wayland/wayland_cover.h"

#include "platform/user/message_queue.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_records.h"
#include "xdg-shell-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>

struct Cover {
    wl_surface* surface;
    xdg_surface* shellSurface;
    xdg_toplevel* toplevel;
};

static Cover Covers[MAX_WAYLAND_OUTPUTS];
static wl_buffer* Black;

// One black pixel, which the compositor shows over the whole output as a
// full-screen window smaller than it: black around it.
static wl_buffer* BlackPixel()
{
    if (Black || !Wayland.shm)
        return Black;
    int fd = memfd_create("wirlo-black", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    constexpr int BYTES = 4;
    // Growing the file fills it with zero bytes, and a zero XRGB8888 pixel is black, so nothing
    // has to be written.
    if (ftruncate(fd, BYTES) == 0) {
        wl_shm_pool* pool = wl_shm_create_pool(Wayland.shm, fd, BYTES);
        Black = wl_shm_pool_create_buffer(pool, 0, 1, 1, BYTES, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return Black;
}

static void OnConfigure(void* data, xdg_surface* shellSurface, uint32_t serial)
{
    Cover* cover = (Cover*)data;
    // xdg-shell wants the acknowledgement before the commit that answers it, and no buffer
    // attached before the first configure.
    xdg_surface_ack_configure(shellSurface, serial);
    if (wl_buffer* black = BlackPixel())
        wl_surface_attach(cover->surface, black, 0, 0);
    wl_surface_commit(cover->surface);
}

static const xdg_surface_listener SURFACE_LISTENER = {OnConfigure};

static void OnToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}

// Closed by the compositor, a cover ends the saver as its window's close does.
static void OnClose(void*, xdg_toplevel*)
{
    for (const WaylandRecord& r : WaylandWindows)
        if (r.hwnd && r.fullScreen)
            PostMessage(r.hwnd, WM_CLOSE, 0, 0);
}

static xdg_toplevel_listener ToplevelListener()
{
    xdg_toplevel_listener l = {};
    l.configure = OnToplevelConfigure;
    l.close = OnClose;
    return l;
}

static const xdg_toplevel_listener TOPLEVEL_LISTENER = ToplevelListener();

void WaylandCoverOtherOutputs(wl_output* drawnOn)
{
    for (int i = 0; i < Wayland.outputCount; ++i) {
        Cover& c = Covers[i];
        if (c.surface || Wayland.outputs[i] == drawnOn)
            continue;
        c.surface = wl_compositor_create_surface(Wayland.compositor);
        c.shellSurface = xdg_wm_base_get_xdg_surface(Wayland.shell, c.surface);
        c.toplevel = xdg_surface_get_toplevel(c.shellSurface);
        // The listeners keep a pointer to the slot, which stays valid because Covers is static.
        xdg_surface_add_listener(c.shellSurface, &SURFACE_LISTENER, &c);
        xdg_toplevel_add_listener(c.toplevel, &TOPLEVEL_LISTENER, &c);
        xdg_toplevel_set_title(c.toplevel, "Screen Saver");
        xdg_toplevel_set_app_id(c.toplevel, "wirlo");
        xdg_toplevel_set_fullscreen(c.toplevel, Wayland.outputs[i]);
        wl_surface_commit(c.surface);
    }
}

void WaylandUncoverOutputs()
{
    for (Cover& c : Covers) {
        if (!c.surface)
            continue;
        // The role objects must go before the surface they were made from.
        xdg_toplevel_destroy(c.toplevel);
        xdg_surface_destroy(c.shellSurface);
        wl_surface_destroy(c.surface);
        c = Cover{};
    }
    if (Black)
        wl_buffer_destroy(Black);
    Black = nullptr;
}

bool WaylandIsCover(wl_surface* surface)
{
    // Free slots hold a null surface, so without this test a null argument would count as a cover.
    for (const Cover& c : Covers)
        if (surface && c.surface == surface)
            return true;
    return false;
}
