/*
 * Keeps a fixed table of the compositor's outputs and turns protocol events into one consistent
 * geometry for the windows and the portable half. Listeners find their record by registry name and
 * write what they hear into its pending fields; a done event then compares those with the values
 * in force, copies them over and reports what changed. Readers such as the virtual screen and the
 * largest scale count only records that have had a done. Binding works whether an output or the
 * xdg-output manager is announced first, and teardown releases the proxies the records hold before
 * the table is cleared.
 */
#include "platform/wayland/wayland_outputs.h"

#include "platform/user/window.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_window.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <cstring>
#include <wayland-client.h>

WaylandOutput WaylandOutputs[MAX_WAYLAND_OUTPUTS];

// What WM_DISPLAYCHANGE carries as the colour depth: every buffer of ours is
// XRGB8888.
constexpr int BITS_PER_PIXEL = 32;

// Whole-number division, so a remainder is dropped. A 2560x1440 mode at scale 2 with transform 1
// swaps its sides and gives 720x1280.
void WaylandLogicalSize(int modeWidth, int modeHeight, int scale, int transform, int* width,
                        int* height)
{
    if (scale < 1)
        scale = 1;
    // 90 and 270, flipped or not, are the odd transforms.
    bool turned = transform & 1;
    *width = (turned ? modeHeight : modeWidth) / scale;
    *height = (turned ? modeWidth : modeHeight) / scale;
}

WaylandOutput* WaylandAddOutput(uint32_t global, wl_output* output)
{
    for (WaylandOutput& o : WaylandOutputs) {
        if (o.global)
            continue;
        // A slot may have served an earlier output, so everything is reset first; done is then
        // false and the record stays out of the virtual screen until its first done.
        o = WaylandOutput{};
        o.global = global;
        o.output = output;
        // Scale starts at 1 because a compositor below wl_output version 2 never sends one, and
        // the fallback size divides by it.
        o.scale = o.pendingScale = 1;
        return &o;
    }
    return nullptr;
}

// A null output matches nothing, so callers may pass one.
WaylandOutput* WaylandFindOutput(wl_output* output)
{
    for (WaylandOutput& o : WaylandOutputs)
        if (o.global && output && o.output == output)
            return &o;
    return nullptr;
}

WaylandOutput* WaylandFindOutputByGlobal(uint32_t global)
{
    for (WaylandOutput& o : WaylandOutputs)
        if (global && o.global == global)
            return &o;
    return nullptr;
}

void WaylandOutputPosition(WaylandOutput& o, int x, int y)
{
    o.pendingX = x;
    o.pendingY = y;
}

void WaylandOutputLogicalSize(WaylandOutput& o, int width, int height)
{
    o.pendingWidth = width;
    o.pendingHeight = height;
    // A size with a zero or negative side does not count as told, and done then works the size out
    // from the mode.
    o.toldLogicalSize = width > 0 && height > 0;
}

void WaylandOutputMode(WaylandOutput& o, int width, int height)
{
    o.pendingModeWidth = width;
    o.pendingModeHeight = height;
}

void WaylandOutputScale(WaylandOutput& o, int scale)
{
    o.pendingScale = scale > 0 ? scale : 1;
}

void WaylandOutputTransform(WaylandOutput& o, int transform)
{
    o.pendingTransform = transform;
}

// Unlike the geometry, the name is in force at once and does not wait for done. Longer names are
// cut to 31 bytes, and null becomes empty.
void WaylandOutputName(WaylandOutput& o, const char* name)
{
    std::strncpy(o.name, name ? name : "", sizeof o.name - 1);
    o.name[sizeof o.name - 1] = '\0';
}

static void TellDisplayChanged()
{
    int x, y, width, height;
    WaylandVirtualScreen(&x, &y, &width, &height);
    UserDisplayChanged(BITS_PER_PIXEL, width, height);
}

void WaylandOutputDone(WaylandOutput& o)
{
    int width = o.pendingWidth, height = o.pendingHeight;
    // Without xdg-output the compositor tells only the mode: its logical
    // size is the mode turned and scaled down, as a compositor that
    // scales by whole numbers makes it.
    if (!o.toldLogicalSize)
        WaylandLogicalSize(o.pendingModeWidth, o.pendingModeHeight, o.pendingScale,
                           o.pendingTransform, &width, &height);
    // The first done counts as a move even if every value matches the zeroes of a fresh record,
    // since the output only now joins the virtual screen.
    bool moved = !o.done || o.x != o.pendingX || o.y != o.pendingY || o.width != width ||
                 o.height != height;
    // A scale can change while the logical size stays put, as when xdg-output tells the same size:
    // the windows hear of it, but the virtual screen is unchanged and no display change is sent.
    bool rescaled = o.scale != o.pendingScale;
    o.x = o.pendingX;
    o.y = o.pendingY;
    o.width = width;
    o.height = height;
    o.modeWidth = o.pendingModeWidth;
    o.modeHeight = o.pendingModeHeight;
    o.scale = o.pendingScale;
    o.transform = o.pendingTransform;
    bool first = !o.done;
    // Set before the calls below, because the virtual screen they lead to skips any record that is
    // not done.
    o.done = true;
    if (moved || rescaled)
        WaylandOutputChanged(first);
    if (moved)
        TellDisplayChanged();
}

void WaylandRemoveOutput(WaylandOutput& o)
{
    bool usable = o.done;
    wl_output* output = o.output;
    // Cleared before anyone is told, so the virtual screen measured below no longer includes this
    // output. What is still needed is copied out first.
    o = WaylandOutput{};
    WaylandOutputGone(output);
    // An output that never had a done was never part of the virtual screen, so its going changes
    // nothing there.
    if (usable)
        TellDisplayChanged();
}

void WaylandForgetOutputs()
{
    for (WaylandOutput& o : WaylandOutputs)
        o = WaylandOutput{};
}

void WaylandVirtualScreen(int* x, int* y, int* width, int* height)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    // Until one usable output is seen the edges hold no real value; without this flag a lone
    // output at x 1920 would be stretched back to 0. Outputs of 1920x1080 at -1920,0 and 2560x1440
    // at 0,0 give x -1920, width 4480, height 1440. With none usable, all four results are 0.
    bool any = false;
    for (const WaylandOutput& o : WaylandOutputs) {
        if (!o.global || !o.done)
            continue;
        if (!any || o.x < left)
            left = o.x;
        if (!any || o.y < top)
            top = o.y;
        if (!any || o.x + o.width > right)
            right = o.x + o.width;
        if (!any || o.y + o.height > bottom)
            bottom = o.y + o.height;
        any = true;
    }
    *x = left;
    *y = top;
    *width = right - left;
    *height = bottom - top;
}

int WaylandLargestScale()
{
    int largest = 1;
    for (const WaylandOutput& o : WaylandOutputs)
        if (o.global && o.done && o.scale > largest)
            largest = o.scale;
    return largest;
}

// What the compositor says of an output, told to the bookkeeping above.

// Version 4 names the output; 2 has the scale and done.
constexpr uint32_t OUTPUT_VERSION = 4;
// Version 3 leaves done to wl_output's.
constexpr uint32_t OUTPUT_MANAGER_VERSION = 3;

// Binding a global above the version it was offered at is a protocol error, so the lower of the
// two is used.
static uint32_t Version(uint32_t offered, uint32_t wanted)
{
    return offered < wanted ? offered : wanted;
}

// The listeners' data is the registry name, not a pointer to the record: slots are reused, and an
// event for an output already removed finds null here instead of another output's record.
static WaylandOutput* Of(void* data)
{
    return WaylandFindOutputByGlobal((uint32_t)(uintptr_t)data);
}

static void OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                       const char*, const char*, int32_t transform)
{
    if (WaylandOutput* o = Of(data)) {
        // xdg-output's place, where told, is the logical one and wins.
        if (!o->xdgOutput)
            WaylandOutputPosition(*o, x, y);
        WaylandOutputTransform(*o, transform);
    }
}

static void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    WaylandOutput* o = Of(data);
    // A compositor may list modes that are not in use; only the current one counts.
    if (o && (flags & WL_OUTPUT_MODE_CURRENT))
        WaylandOutputMode(*o, width, height);
}

static void OnDone(void* data, wl_output*)
{
    if (WaylandOutput* o = Of(data))
        WaylandOutputDone(*o);
}

static void OnScale(void* data, wl_output*, int32_t scale)
{
    if (WaylandOutput* o = Of(data))
        WaylandOutputScale(*o, scale);
}

static void OnName(void* data, wl_output*, const char* name)
{
    if (WaylandOutput* o = Of(data))
        WaylandOutputName(*o, name);
}

static void OnDescription(void*, wl_output*, const char*) {}

// Filled by name: newer headers add members for events of versions we do
// not bind, which are never sent.
static wl_output_listener OutputListener()
{
    wl_output_listener l = {};
    l.geometry = OnGeometry;
    l.mode = OnMode;
    l.done = OnDone;
    l.scale = OnScale;
    l.name = OnName;
    l.description = OnDescription;
    return l;
}

// libwayland keeps the pointer it is given, so the table must live as long as the proxies.
static const wl_output_listener OUTPUT_LISTENER = OutputListener();

static void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
{
    if (WaylandOutput* o = Of(data))
        WaylandOutputPosition(*o, x, y);
}

static void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
{
    if (WaylandOutput* o = Of(data))
        WaylandOutputLogicalSize(*o, width, height);
}

// Before version 3 xdg-output has a done of its own, after wl_output's.
static void OnXdgDone(void* data, zxdg_output_v1* xdgOutput)
{
    WaylandOutput* o = Of(data);
    if (o && zxdg_output_v1_get_version(xdgOutput) < 3)
        WaylandOutputDone(*o);
}

static void OnXdgName(void* data, zxdg_output_v1*, const char* name)
{
    // Only fills a gap: a name already told by wl_output stays.
    if (WaylandOutput* o = Of(data))
        if (!o->name[0])
            WaylandOutputName(*o, name);
}

static void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}

static const zxdg_output_v1_listener XDG_OUTPUT_LISTENER = {
    OnLogicalPosition, OnLogicalSize, OnXdgDone, OnXdgName, OnXdgDescription,
};

// Reached both when an output is bound and when the manager is; whichever comes second does the
// work, and the check on xdgOutput keeps an output from being watched twice.
static void WatchLogicalSize(WaylandOutput& o)
{
    if (o.xdgOutput || !Wayland.outputManager)
        return;
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(Wayland.outputManager, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &XDG_OUTPUT_LISTENER,
                                (void*)(uintptr_t)o.global);
}

void WaylandBindOutput(wl_registry* registry, uint32_t global, uint32_t version)
{
    wl_output* output = (wl_output*)wl_registry_bind(registry, global, &wl_output_interface,
                                                     Version(version, OUTPUT_VERSION));
    WaylandOutput* o = WaylandAddOutput(global, output);
    if (!o) {
        // With the table full nothing would keep this proxy, so it is dropped before any listener
        // is attached.
        wl_output_destroy(output);
        return;
    }
    wl_output_add_listener(output, &OUTPUT_LISTENER, (void*)(uintptr_t)global);
    WatchLogicalSize(*o);
}

void WaylandBindOutputManager(wl_registry* registry, uint32_t global, uint32_t version)
{
    if (Wayland.outputManager)
        return;
    Wayland.outputManager = (zxdg_output_manager_v1*)wl_registry_bind(
        registry, global, &zxdg_output_manager_v1_interface,
        Version(version, OUTPUT_MANAGER_VERSION));
    for (WaylandOutput& o : WaylandOutputs)
        if (o.global)
            WatchLogicalSize(o);
}

static void Release(wl_output* output, zxdg_output_v1* xdgOutput)
{
    // The xdg-output was made from the wl_output, so it goes first.
    if (xdgOutput)
        zxdg_output_v1_destroy(xdgOutput);
    // The release request exists only from wl_output version 3; below that only the client's proxy
    // can be destroyed.
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output);
    else
        wl_output_destroy(output);
}

bool WaylandOutputGlobalRemoved(uint32_t global)
{
    WaylandOutput* o = WaylandFindOutputByGlobal(global);
    if (!o)
        return false;
    // Removing the record wipes these pointers, so they are saved first. The proxies are released
    // last because the windows are still told of the output by its pointer.
    wl_output* output = o->output;
    zxdg_output_v1* xdgOutput = o->xdgOutput;
    WaylandRemoveOutput(*o);
    Release(output, xdgOutput);
    return true;
}

void WaylandReleaseOutputs()
{
    for (WaylandOutput& o : WaylandOutputs)
        if (o.global)
            Release(o.output, o.xdgOutput);
    WaylandForgetOutputs();
    if (Wayland.outputManager)
        zxdg_output_manager_v1_destroy(Wayland.outputManager);
    // Nulled so that a manager announced later can be bound again, and no output is watched
    // through a destroyed one.
    Wayland.outputManager = nullptr;
}
