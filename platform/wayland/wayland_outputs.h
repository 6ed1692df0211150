#pragma once

// Every output the compositor announces, one record each, as it comes,
// changes and goes. The record is what the rest of the driver asks of an
// output: where it is and how large, in the compositor's logical space
// (the space a surface's size is told in), and how many device pixels a
// logical one is.
//
// The bookkeeping here makes no request of the compositor: the listeners in
// wayland_display.cpp tell it what the protocol said, so that what follows
// from an output's coming and going can be tried without one.

#include <cstdint>

struct wl_output;
struct wl_registry;
struct zxdg_output_v1;

// The most outputs kept; any beyond are left alone.
constexpr int MAX_WAYLAND_OUTPUTS = 8;

struct WaylandOutput {
    uint32_t global;  // its name in the registry; 0: a free slot
    wl_output* output;
    zxdg_output_v1* xdgOutput;  // where the compositor offers its logical size
    char name[32];              // the compositor's ("HEADLESS-1"), or empty
    int x, y, width, height;    // logical
    int modeWidth, modeHeight;  // the current mode, in device pixels
    int scale;                  // device pixels per logical pixel, a whole number
    int transform;              // wl_output's: odd ones turn it a quarter
    bool toldLogicalSize;       // xdg-output said width and height
    bool done;                  // told whole at least once: usable
    // As told, not yet in force: each event comes into force with the next
    // done, all together.
    int pendingX, pendingY, pendingWidth, pendingHeight;
    int pendingModeWidth, pendingModeHeight, pendingScale, pendingTransform;
};

extern WaylandOutput WaylandOutputs[MAX_WAYLAND_OUTPUTS];

// The logical size of a mode turned by transform and shown at scale.
void WaylandLogicalSize(int modeWidth, int modeHeight, int scale, int transform, int* width,
                        int* height);

// A new output by its registry name; null if there is no room.
WaylandOutput* WaylandAddOutput(uint32_t global, wl_output* output);
WaylandOutput* WaylandFindOutput(wl_output* output);
WaylandOutput* WaylandFindOutputByGlobal(uint32_t global);

// What the protocol tells of an output, held until its done.
void WaylandOutputPosition(WaylandOutput& o, int x, int y);
void WaylandOutputLogicalSize(WaylandOutput& o, int width, int height);
void WaylandOutputMode(WaylandOutput& o, int width, int height);
void WaylandOutputScale(WaylandOutput& o, int scale);
void WaylandOutputTransform(WaylandOutput& o, int transform);
void WaylandOutputName(WaylandOutput& o, const char* name);
// Everything told since the last done comes into force; the windows, the
// covers and the portable half hear of what changed.
void WaylandOutputDone(WaylandOutput& o);
// The output's global is gone: its record is freed, and the windows and
// covers on it hear of it first. The caller releases the proxies.
void WaylandRemoveOutput(WaylandOutput& o);
// Every record freed, saying nothing (the connection is closing).
void WaylandForgetOutputs();

// The smallest rectangle around every usable output: the virtual screen.
void WaylandVirtualScreen(int* x, int* y, int* width, int* height);
// The largest scale of any usable output, 1 with none.
int WaylandLargestScale();

// The protocol's side: an output global bound and watched, the xdg-output
// manager bound (outputs bound before it are watched through it then), an
// output global gone (false if it was no output of ours), and every output
// released before the connection closes.
void WaylandBindOutput(wl_registry* registry, uint32_t global, uint32_t version);
void WaylandBindOutputManager(wl_registry* registry, uint32_t global, uint32_t version);
bool WaylandOutputGlobalRemoved(uint32_t global);
void WaylandReleaseOutputs();
