#include "platform/wayland/wayland_decor.h"

#include "platform/report.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_window.h"

#include <libdecor.h>

static libdecor* Context;
// libdecor's plugin has bound its globals: before that, letting libdecor
// go crashes inside the plugin (0.1.1), so it is then kept until the end.
static bool Ready;

static void OnError(libdecor*, libdecor_error, const char* message)
{
    ReportLine("the window's decorations failed: %s", message);
}

static libdecor_interface ContextInterface()
{
    libdecor_interface i = {};
    i.error = OnError;
    return i;
}

static libdecor_interface CONTEXT_INTERFACE = ContextInterface();

static WaylandRecord* RecordOf(void* data)
{
    return WaylandFindRecord((HWND)data);
}

// The size the compositor asks for, or, where it leaves the size to us
// (a floating window), the one the window has; committed with libdecor,
// which acknowledges the configure and fits the decorations around it.
static void OnConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    WaylandRecord* r = RecordOf(data);
    if (!r)
        return;
    int width = 0, height = 0;
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height))
        width = height = 0;
    WaylandConfigured(*r, width, height);
    libdecor_state* state = libdecor_state_new(r->logicalWidth, r->logicalHeight);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
}

// The close button, or the compositor's close: only -window's own window
// is decorated.
static void OnClose(libdecor_frame*, void*)
{
    WaylandCloseOwnWindow();
}

// The decorations changed: they show with our surface's next commit.
static void OnCommit(libdecor_frame*, void* data)
{
    if (WaylandRecord* r = RecordOf(data))
        wl_surface_commit(r->surface);
}

static void OnDismissPopup(libdecor_frame*, const char*, void*) {}

static libdecor_frame_interface FrameInterface()
{
    libdecor_frame_interface i = {};
    i.configure = OnConfigure;
    i.close = OnClose;
    i.commit = OnCommit;
    i.dismiss_popup = OnDismissPopup;
    return i;
}

static libdecor_frame_interface FRAME_INTERFACE = FrameInterface();

bool WaylandDecorate(WaylandRecord& r, const char* title, const char* appId, int minWidth,
                     int minHeight)
{
    if (!Context) {
        Context = libdecor_new(Wayland.display, &CONTEXT_INTERFACE);
        Ready = Context && WaylandRoundtrip();
    }
    if (!Ready)
        return false;
    r.decoration = libdecor_decorate(Context, r.surface, &FRAME_INTERFACE, r.hwnd);
    if (!r.decoration)
        return false;
    libdecor_frame_set_title(r.decoration, title);
    libdecor_frame_set_app_id(r.decoration, appId);
    libdecor_frame_set_min_content_size(r.decoration, minWidth, minHeight);
    libdecor_frame_map(r.decoration);
    return true;
}

void WaylandUndecorate(WaylandRecord& r)
{
    if (r.decoration)
        libdecor_frame_unref(r.decoration);
    r.decoration = nullptr;
}

void WaylandEndDecorations()
{
    if (Context && Ready)
        libdecor_unref(Context);
    Context = nullptr;
    Ready = false;
}
