#include "platform/wayland/wayland_cover.h"

#include "platform/user/message_queue.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_outputs.h"
#include "platform/wayland/wayland_records.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>

struct Cover {
    wl_output* output;  // null: a free slot
    wl_surface* surface;
    xdg_surface* shellSurface;
    xdg_toplevel* toplevel;
    wp_viewport* viewport;
    wl_buffer* buffer;  // its own, where there is no viewporter to stretch one pixel
    int width, height;  // as the compositor configured it
};

static Cover Covers[MAX_WAYLAND_OUTPUTS];
// One black pixel shared by every cover that a viewport stretches.
static wl_buffer* Pixel;

// A black buffer of XRGB pixels (a new file's zeros), or null.
static wl_buffer* BlackBuffer(int width, int height)
{
    if (!Wayland.shm || width <= 0 || height <= 0)
        return nullptr;
    int fd = memfd_create("wirlo-black", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    wl_buffer* buffer = nullptr;
    int stride = width * 4;
    if (ftruncate(fd, (off_t)stride * height) == 0) {
        wl_shm_pool* pool = wl_shm_create_pool(Wayland.shm, fd, stride * height);
        buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return buffer;
}

// The size the compositor gave, or, where it leaves it to us, the output's.
static void CoverSize(const Cover& c, int* width, int* height)
{
    *width = c.width;
    *height = c.height;
    const WaylandOutput* o = WaylandFindOutput(c.output);
    if ((*width <= 0 || *height <= 0) && o) {
        *width = o->width;
        *height = o->height;
    }
}

// The whole area black, so that the pointer over any of it is over the
// cover: one pixel stretched by the viewport, or a buffer of its own as
// large as the cover.
static void Fill(Cover& c)
{
    int width, height;
    CoverSize(c, &width, &height);
    if (width <= 0 || height <= 0)
        width = height = 1;
    wl_buffer* buffer = nullptr;
    if (c.viewport) {
        if (!Pixel)
            Pixel = BlackBuffer(1, 1);
        buffer = Pixel;
        wp_viewport_set_destination(c.viewport, width, height);
    } else {
        if (c.buffer)
            wl_buffer_destroy(c.buffer);
        c.buffer = buffer = BlackBuffer(width, height);
    }
    if (buffer)
        wl_surface_attach(c.surface, buffer, 0, 0);
    wl_surface_damage(c.surface, 0, 0, width, height);
}

static void OnConfigure(void* data, xdg_surface* shellSurface, uint32_t serial)
{
    Cover* cover = (Cover*)data;
    xdg_surface_ack_configure(shellSurface, serial);
    Fill(*cover);
    wl_surface_commit(cover->surface);
}

static const xdg_surface_listener SURFACE_LISTENER = {OnConfigure};

static void OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                wl_array*)
{
    Cover* cover = (Cover*)data;
    cover->width = width;
    cover->height = height;
}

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

static Cover* CoverOf(wl_output* output)
{
    for (Cover& c : Covers)
        if (output && c.output == output)
            return &c;
    return nullptr;
}

static void CoverOutput(wl_output* output)
{
    if (CoverOf(output))
        return;
    Cover* c = nullptr;
    for (Cover& free : Covers)
        if (!free.output && !c)
            c = &free;
    if (!c)
        return;
    *c = Cover{};
    c->output = output;
    c->surface = wl_compositor_create_surface(Wayland.compositor);
    if (Wayland.viewporter)
        c->viewport = wp_viewporter_get_viewport(Wayland.viewporter, c->surface);
    c->shellSurface = xdg_wm_base_get_xdg_surface(Wayland.shell, c->surface);
    c->toplevel = xdg_surface_get_toplevel(c->shellSurface);
    xdg_surface_add_listener(c->shellSurface, &SURFACE_LISTENER, c);
    xdg_toplevel_add_listener(c->toplevel, &TOPLEVEL_LISTENER, c);
    xdg_toplevel_set_title(c->toplevel, "Screen Saver");
    xdg_toplevel_set_app_id(c->toplevel, "wirlo");
    xdg_toplevel_set_fullscreen(c->toplevel, output);
    wl_surface_commit(c->surface);
}

static void Uncover(Cover& c)
{
    WaylandForgetSurface(c.surface);
    xdg_toplevel_destroy(c.toplevel);
    xdg_surface_destroy(c.shellSurface);
    if (c.viewport)
        wp_viewport_destroy(c.viewport);
    wl_surface_destroy(c.surface);
    if (c.buffer)
        wl_buffer_destroy(c.buffer);
    c = Cover{};
}

void WaylandCoverOtherOutputs(wl_output* home)
{
    if (!home)
        return;
    WaylandUncoverOutput(home);
    for (const WaylandOutput& o : WaylandOutputs)
        if (o.global && o.done && o.output != home)
            CoverOutput(o.output);
}

void WaylandUncoverOutput(wl_output* output)
{
    if (Cover* c = CoverOf(output))
        Uncover(*c);
}

void WaylandUncoverOutputs()
{
    for (Cover& c : Covers)
        if (c.output)
            Uncover(c);
    if (Pixel)
        wl_buffer_destroy(Pixel);
    Pixel = nullptr;
}

bool WaylandIsCover(wl_surface* surface)
{
    for (const Cover& c : Covers)
        if (surface && c.output && c.surface == surface)
            return true;
    return false;
}
