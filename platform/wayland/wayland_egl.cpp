#include "platform/wayland/wayland_egl.h"

#include "platform/report.h"
#include "platform/user/driver_services.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_window.h"

#include <EGL/eglext.h>
#include <cstdint>
#include <ctime>
#include <wayland-egl.h>

// The one configuration the portable half's pixel format stands for: double
// buffered, 8 bits a colour, and the fewest depth bits of 16 or more.
constexpr EGLint WINDOW_DEPTH_BITS = 16;
constexpr int MAX_CONFIGS = 256;
// How long the compositor may leave a frame unanswered before the surface
// counts as unseen: several of its refresh periods and of our frames.
constexpr int64_t UNANSWERED_MS = 200;

static EGLDisplay Display = EGL_NO_DISPLAY;
static EGLConfig Config;
static int EglState;  // 0 not set up yet, 1 ready, -1 failed
// The compositor's answers to the frames' questions.
static wl_event_queue* FrameQueue;

static EGLint Attribute(EGLConfig config, EGLint attribute)
{
    EGLint value = 0;
    return eglGetConfigAttrib(Display, config, attribute, &value) ? value : 0;
}

// The fewest depth bits first; then no alpha, which a compositor would
// blend the window with what is under it by.
static bool Better(EGLConfig config, EGLConfig best)
{
    EGLint bits = Attribute(config, EGL_DEPTH_SIZE), bestBits = Attribute(best, EGL_DEPTH_SIZE);
    if (bits != bestBits)
        return bits < bestBits;
    return Attribute(config, EGL_ALPHA_SIZE) < Attribute(best, EGL_ALPHA_SIZE);
}

static bool ChooseConfig()
{
    static const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                                    EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                    EGL_DEPTH_SIZE, WINDOW_DEPTH_BITS,
                                    EGL_NONE};
    EGLConfig configs[MAX_CONFIGS];
    EGLint count = 0;
    if (!eglChooseConfig(Display, wanted, configs, MAX_CONFIGS, &count))
        return false;
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (Attribute(configs[i], EGL_RED_SIZE) == 8 && (best < 0 || Better(configs[i], configs[best])))
            best = i;
    if (best >= 0)
        Config = configs[best];
    return best >= 0;
}

// Mesa's EGL says only that the display is not initialized where it could
// not load its driver, as under an address-space limit.
static void SayNotInitialized(EGLint error)
{
    if (error != EGL_NOT_INITIALIZED || !USER_SERVICES.failGlDriverOverLimit())
        USER_SERVICES.failGl("EGL cannot be initialized on the Wayland display (error 0x%x)",
                             error);
}

static bool SetUpEgl()
{
    Display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, Wayland.display, nullptr);
    EGLint major = 0, minor = 0;
    if (Display == EGL_NO_DISPLAY || !eglInitialize(Display, &major, &minor)) {
        SayNotInitialized(eglGetError());
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        USER_SERVICES.failGl("EGL offers no desktop OpenGL on the Wayland display");
        return false;
    }
    if (!ChooseConfig()) {
        USER_SERVICES.failGl("EGL offers no double-buffered OpenGL configuration with a "
                             "depth buffer of %d bits or more",
                             WINDOW_DEPTH_BITS);
        return false;
    }
    return true;
}

static bool EglReady()
{
    if (EglState == 0)
        EglState = SetUpEgl() ? 1 : -1;
    return EglState > 0;
}

int WaylandGlDepthBits(HWND, const char** source)
{
    if (!EglReady()) {
        USER_SERVICES.endLoopInFailure();
        return -1;
    }
    *source = "the configuration";
    return Attribute(Config, EGL_DEPTH_SIZE);
}

HGLRC WaylandCreateContext(HWND hwnd)
{
    if (!WaylandFindRecord(hwnd) || EglState <= 0) {
        USER_SERVICES.failGl("no OpenGL context: the window has no pixel format");
        return nullptr;
    }
    // No attributes: the compatibility profile, with the fixed-function
    // pipeline the view draws with.
    EGLContext context = eglCreateContext(Display, Config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        USER_SERVICES.failGl("no OpenGL context: EGL answered 0x%x", eglGetError());
        return nullptr;
    }
    return (HGLRC)context;
}

static bool MakeSurface(WaylandRecord& top)
{
    if (top.eglSurface)
        return true;
    int width, height;
    WaylandSurfaceSize(top, &width, &height);
    top.eglWindow = wl_egl_window_create(top.surface, width > 0 ? width : 1,
                                         height > 0 ? height : 1);
    if (!top.eglWindow)
        return false;
    top.eglSurface = eglCreateWindowSurface(Display, Config, (EGLNativeWindowType)top.eglWindow,
                                            nullptr);
    if (top.eglSurface == EGL_NO_SURFACE) {
        wl_egl_window_destroy(top.eglWindow);
        top.eglWindow = nullptr;
        top.eglSurface = nullptr;
        return false;
    }
    return true;
}

BOOL WaylandMakeCurrent(HWND hwnd, HGLRC context)
{
    if (!hwnd || !context) {
        if (EglState > 0)
            eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return TRUE;
    }
    WaylandRecord* top = WaylandTopLevelOf(hwnd);
    if (!top || EglState <= 0)
        return FALSE;
    if (!MakeSurface(*top)) {
        USER_SERVICES.failGl("no EGL window surface: EGL answered 0x%x", eglGetError());
        return FALSE;
    }
    if (!eglMakeCurrent(Display, top->eglSurface, top->eglSurface, (EGLContext)context)) {
        USER_SERVICES.failGl("the OpenGL context cannot be made current: EGL answered 0x%x",
                             eglGetError());
        return FALSE;
    }
    // Frames are paced by the timer, and held by the frame callbacks below:
    // a swap that waited for the compositor would wait for ever while the
    // window is unseen.
    eglSwapInterval(Display, 0);
    return TRUE;
}

BOOL WaylandDeleteContext(HGLRC context)
{
    if (!context || EglState <= 0)
        return FALSE;
    eglDestroyContext(Display, (EGLContext)context);
    return TRUE;
}

static void OnFrameDone(void* data, wl_callback* callback, uint32_t)
{
    wl_callback_destroy(callback);
    WaylandRecord* top = WaylandFindRecord((HWND)data);
    if (!top || top->frame != callback)
        return;
    top->frame = nullptr;
    WaylandReportViewable(*top, true);
}

static const wl_callback_listener FRAME_LISTENER = {OnFrameDone};

int WaylandDispatchFrameAnswers()
{
    if (!FrameQueue)
        return 0;
    int dispatched = wl_display_dispatch_queue_pending(Wayland.display, FrameQueue);
    if (dispatched >= 0)
        return dispatched;
    WaylandLostCompositor();
    return 0;
}

// Waits until the compositor has answered the last frame's question, and
// says whether it has: not once it has left it unanswered for
// UNANSWERED_MS, nor once a signal has come or the connection is lost.
// Mesa's swap would itself wait for a buffer the compositor is done with,
// for as long as a stopped one takes and deaf to signals; with one frame in
// flight one is always free. Only the frames' answers are taken meanwhile,
// on a queue of their own: nothing else reaches the portable half in the
// middle of a frame.
static bool FrameAnswered(WaylandRecord& top)
{
    while (top.frame) {
        if (wl_display_get_error(Wayland.display))
            return false;
        switch (WaylandReadBy(Wayland.display, FrameQueue, top.frameAskedMs + UNANSWERED_MS)) {
        case WAYLAND_BROKEN:
            WaylandLostCompositor();
            return false;
        case WAYLAND_LATE:
        case WAYLAND_INTERRUPTED:
            return false;
        default:
            WaylandDispatchFrameAnswers();
        }
    }
    return true;
}

// A compositor that is only slow for a moment still gets every frame; one
// that has not asked for this long has stopped asking. A signal ends the
// wait, and the frame is not shown: the loop ends next.
bool WaylandFrameWanted(WaylandRecord& top)
{
    if (FrameAnswered(top))
        return true;
    if (!USER_SERVICES.signalCaught() && !wl_display_get_error(Wayland.display))
        WaylandReportViewable(top, false);
    return false;
}

// One question at a time, as the compositor answers them all with its next
// frame.
void WaylandAskForFrame(WaylandRecord& top)
{
    if (!FrameQueue)
        FrameQueue = wl_display_create_queue(Wayland.display);
    top.frame = wl_surface_frame(top.surface);
    wl_proxy_set_queue((wl_proxy*)top.frame, FrameQueue);
    top.frameAskedMs = WaylandNowMs();
    wl_callback_add_listener(top.frame, &FRAME_LISTENER, top.hwnd);
}

BOOL WaylandSwapBuffers(HWND hwnd)
{
    WaylandRecord* top = WaylandTopLevelOf(hwnd);
    if (!top || !top->eglSurface)
        return FALSE;
    // Before the first configure the compositor has told neither the size
    // nor the scale: a frame then would be of the wrong one.
    if (!top->configured)
        return TRUE;
    if (!WaylandFrameWanted(*top))
        return TRUE;
    // Asked before the swap, whose commit carries it.
    WaylandAskForFrame(*top);
    if (!eglSwapBuffers(Display, top->eglSurface)) {
        if (wl_display_get_error(Wayland.display))
            WaylandLostCompositor();
        return FALSE;
    }
    return TRUE;
}

void WaylandReleaseSurface(WaylandRecord& top)
{
    if (top.eglSurface) {
        if (eglGetCurrentSurface(EGL_DRAW) == top.eglSurface)
            eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(Display, top.eglSurface);
    }
    if (top.eglWindow)
        wl_egl_window_destroy(top.eglWindow);
    top.eglSurface = nullptr;
    top.eglWindow = nullptr;
}

void WaylandTerminateEgl()
{
    if (FrameQueue)
        wl_event_queue_destroy(FrameQueue);
    FrameQueue = nullptr;
    if (EglState > 0)
        eglTerminate(Display);
    Display = EGL_NO_DISPLAY;
    EglState = 0;
}
