#include "platform/x11/glx.h"

#include "platform/report.h"
#include "platform/user/driver_services.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/fps_overlay.h"
#include "platform/x11/native_records.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every window is made with the one visual the view can draw with: double
// buffered, with a depth buffer of at least this many bits. X fixes a
// window's visual when it is created, so this visual is the one pixel format
// there is.
constexpr int WINDOW_DEPTH_BITS = 16;

static int Config(Display* display, XVisualInfo& visual, int attribute)
{
    int value = 0;
    return glXGetConfig(display, &visual, attribute, &value) == 0 ? value : 0;
}

static bool Fits(Display* display, XVisualInfo& visual)
{
    return (visual.c_class == TrueColor || visual.c_class == DirectColor) &&
           Config(display, visual, GLX_USE_GL) && Config(display, visual, GLX_RGBA) &&
           Config(display, visual, GLX_LEVEL) == 0 && Config(display, visual, GLX_RED_SIZE) > 0 &&
           Config(display, visual, GLX_DOUBLEBUFFER) &&
           Config(display, visual, GLX_DEPTH_SIZE) >= WINDOW_DEPTH_BITS;
}

// Whether a fitting visual is better than the best so far: the fewest depth
// bits first, for the facets that win depend on the depth buffer's
// precision, and the knot must look the same wherever 16 bits exist; then
// the screen's own depth (a 32-bit visual would let a compositor see
// through the knot's background); then the server's order.
static bool Better(Display* display, XVisualInfo& visual, XVisualInfo& best, int screenDepth)
{
    int bits = Config(display, visual, GLX_DEPTH_SIZE);
    int bestBits = Config(display, best, GLX_DEPTH_SIZE);
    if (bits != bestBits)
        return bits < bestBits;
    return visual.depth == screenDepth && best.depth != screenDepth;
}

static bool FindVisual(XVisualInfo* found)
{
    Display* display = X11Display();
    XVisualInfo pattern = {};
    pattern.screen = DefaultScreen(display);
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &pattern, &count);
    int screenDepth = DefaultDepth(display, pattern.screen);
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (Fits(display, visuals[i]) &&
            (best < 0 || Better(display, visuals[i], visuals[best], screenDepth)))
            best = i;
    if (best >= 0)
        *found = visuals[best];
    if (visuals)
        XFree(visuals);
    return best >= 0;
}

static void ExplainMissingVisual()
{
    int errorBase, eventBase;
    if (!glXQueryExtension(X11Display(), &errorBase, &eventBase))
        ReportLine("the X server has no OpenGL (GLX) extension");
    else
        ReportLine("the X server offers no double-buffered OpenGL visual with a depth buffer "
                   "of %d bits or more",
                   WINDOW_DEPTH_BITS);
}

XVisualInfo* X11WindowVisual()
{
    static XVisualInfo chosen;
    static int state = 0;  // 0 not looked for yet, 1 found, -1 none
    if (state == 0) {
        state = FindVisual(&chosen) ? 1 : -1;
        if (state < 0)
            ExplainMissingVisual();
    }
    return state > 0 ? &chosen : nullptr;
}

// What the server said to a request that failed, for the end of the line.
static const char* Answer(int code, char* text, int size)
{
    if (!code)
        return "the GL library gave no reason";
    std::snprintf(text, (size_t)size, "the X server answered ");
    int used = (int)std::strlen(text);
    XGetErrorText(X11Display(), code, text + used, size - used);
    return text;
}

int X11GlDepthBits(HWND, const char** source)
{
    // Without a visual no window exists, and that failure has been told.
    XVisualInfo* visual = X11WindowVisual();
    if (!visual) {
        USER_SERVICES.endLoopInFailure();
        return -1;
    }
    *source = "the windows' visual";
    return Config(X11Display(), *visual, GLX_DEPTH_SIZE);
}

static bool HasExtension(const char* list, const char* name)
{
    size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// Whether the GL library draws on this screen itself. Mesa's libGL falls
// back to indirect rendering, drawn by the X server, where it cannot load
// its driver (none at LIBGL_DRIVERS_PATH, a GALLIUM_DRIVER it lacks, too
// little address space to map it), and an X server that refuses indirect
// contexts then answers BadValue, which is not the cause. Only a library
// that renders directly can describe its renderer: one that knows
// GLX_MESA_query_renderer, on a screen where the extension is missing or
// the renderer cannot be asked, has no driver. Indirect rendering asked for
// (LIBGL_ALWAYS_INDIRECT) is no missing driver.
static bool GlLibraryHasNoDriver(Display* display)
{
    const char* indirect = std::getenv("LIBGL_ALWAYS_INDIRECT");
    if (indirect && *indirect)
        return false;
    const char* client = glXGetClientString(display, GLX_EXTENSIONS);
    if (!HasExtension(client, "GLX_MESA_query_renderer"))
        return false;
    int screen = DefaultScreen(display);
    if (!HasExtension(glXQueryExtensionsString(display, screen), "GLX_MESA_query_renderer"))
        return true;
    auto query = (PFNGLXQUERYRENDERERINTEGERMESAPROC)glXGetProcAddressARB(
        (const GLubyte*)"glXQueryRendererIntegerMESA");
    unsigned version[3] = {};
    return query && !query(display, screen, 0, GLX_RENDERER_VERSION_MESA, version);
}

static void SayNoDriver()
{
    if (!USER_SERVICES.failGlDriverOverLimit())
        USER_SERVICES.failGl("no OpenGL context: the GL library could not load its driver");
}

HGLRC X11CreateContext(HWND hwnd)
{
    XVisualInfo* visual = X11WindowVisual();
    if (!X11FindNative(hwnd) || !visual) {
        USER_SERVICES.failGl("no OpenGL context: the window has no pixel format");
        return nullptr;
    }
    X11BeginTrap();
    GLXContext glContext = glXCreateContext(X11Display(), visual, nullptr, True);
    int error = X11EndTrap();
    if (!glContext && GlLibraryHasNoDriver(X11Display())) {
        SayNoDriver();
        return nullptr;
    }
    if (!glContext) {
        char text[160];
        USER_SERVICES.failGl("no OpenGL context: %s", Answer(error, text, sizeof text));
        return nullptr;
    }
    return (HGLRC)glContext;
}

// Releasing, and binding to a window whose host is being destroyed, may
// fail on a drawable already gone; that failure is the host's going, which
// its DestroyNotify reports, not a failure of GL.
BOOL X11MakeCurrent(HWND hwnd, HGLRC glContext)
{
    Display* display = X11Display();
    bool release = !hwnd || !glContext;
    X11BeginTrap();
    Window window = release ? None : X11Window(hwnd);
    Bool made = release ? glXMakeCurrent(display, None, nullptr)
                        : glXMakeCurrent(display, window, (GLXContext)glContext);
    int error = X11EndTrap();
    if (!made && !release && X11WindowExists(window)) {
        char text[160];
        USER_SERVICES.failGl("the OpenGL context cannot be made current: %s",
                             Answer(error, text, sizeof text));
    }
    return made ? TRUE : FALSE;
}

BOOL X11DeleteContext(HGLRC glContext)
{
    if (!glContext)
        return FALSE;
    X11BeginTrap();
    glXDestroyContext(X11Display(), (GLXContext)glContext);
    X11EndTrap();
    return TRUE;
}

BOOL X11SwapBuffers(HWND hwnd)
{
    if (!hwnd)
        return FALSE;
    if (X11FpsLineShown()) {
        SIZE size = {0, 0};
        USER_SERVICES.clientSize(hwnd, &size);
        X11DrawFpsLine(size.cx, size.cy);
    }
    glXSwapBuffers(X11Display(), X11Window(hwnd));
    return TRUE;
}
