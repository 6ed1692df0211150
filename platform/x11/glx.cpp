#include "platform/x11/glx.h"

#include "platform/user/window.h"
#include "platform/x11/display.h"
#include "platform/x11/fps_overlay.h"

#include <GL/glx.h>
#include <cstdio>

// What a visual must give, best first. The first is what the view asks for;
// the others keep the saver running on displays that lack it.
struct VisualWish {
    bool doubleBuffer;
    int depthBits;
    bool exactDepth;
};

static const VisualWish VISUAL_WISHES[] = {
    {true, 16, true},
    {true, 16, false},
    {true, 1, false},
    {false, 16, false},
    {false, 1, false},
};
constexpr int WISH_COUNT = sizeof VISUAL_WISHES / sizeof VISUAL_WISHES[0];

static int Config(Display* display, XVisualInfo& visual, int attribute)
{
    int value = 0;
    return glXGetConfig(display, &visual, attribute, &value) == 0 ? value : 0;
}

static bool Fits(Display* display, XVisualInfo& visual, const VisualWish& wish)
{
    int depth = Config(display, visual, GLX_DEPTH_SIZE);
    return (visual.c_class == TrueColor || visual.c_class == DirectColor) &&
           Config(display, visual, GLX_USE_GL) && Config(display, visual, GLX_RGBA) &&
           Config(display, visual, GLX_LEVEL) == 0 && Config(display, visual, GLX_RED_SIZE) > 0 &&
           (Config(display, visual, GLX_DOUBLEBUFFER) != 0) == wish.doubleBuffer &&
           (wish.exactDepth ? depth == wish.depthBits : depth >= wish.depthBits);
}

// The first visual that fits, preferring the screen's own depth (a 32-bit
// visual would let a compositor see through the knot's background).
static bool FindVisual(const VisualWish& wish, XVisualInfo* found)
{
    Display* display = X11Display();
    XVisualInfo pattern = {};
    pattern.screen = DefaultScreen(display);
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &pattern, &count);
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (!Fits(display, visuals[i], wish))
            continue;
        if (best < 0 || (visuals[i].depth == DefaultDepth(display, pattern.screen) &&
                         visuals[best].depth != visuals[i].depth))
            best = i;
    }
    if (best >= 0)
        *found = visuals[best];
    if (visuals)
        XFree(visuals);
    return best >= 0;
}

XVisualInfo* X11WindowVisual()
{
    static XVisualInfo chosen;
    static int state = 0;  // 0 not looked for yet, 1 found, -1 none
    for (int i = 0; state == 0 && i < WISH_COUNT; ++i)
        if (FindVisual(VISUAL_WISHES[i], &chosen))
            state = 1;
    if (state == 0) {
        std::fprintf(stderr, "wirlo: the X server offers no OpenGL visual\n");
        state = -1;
    }
    return state > 0 ? &chosen : nullptr;
}

static bool Satisfies(const VisualWish& wish, const PIXELFORMATDESCRIPTOR& format)
{
    if ((format.dwFlags & PFD_DOUBLEBUFFER) && !wish.doubleBuffer)
        return false;
    return wish.depthBits >= format.cDepthBits;
}

int X11ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* format)
{
    XVisualInfo visual;
    for (int i = 0; i < WISH_COUNT; ++i)
        if (Satisfies(VISUAL_WISHES[i], *format) && FindVisual(VISUAL_WISHES[i], &visual))
            return i + 1;
    return 0;
}

// An X window's visual is fixed at its creation: a format is accepted only
// if it names the visual the window already has.
BOOL X11SetPixelFormat(HDC dc, int index, const PIXELFORMATDESCRIPTOR*)
{
    XVisualInfo visual;
    XVisualInfo* own = X11WindowVisual();
    DeviceContext* context = (DeviceContext*)dc;
    if (!context || !own || index < 1 || index > WISH_COUNT ||
        !FindVisual(VISUAL_WISHES[index - 1], &visual) || visual.visualid != own->visualid)
        return FALSE;
    context->format = index;
    return TRUE;
}

HGLRC X11CreateContext(HDC dc)
{
    DeviceContext* context = (DeviceContext*)dc;
    XVisualInfo* visual = X11WindowVisual();
    if (!context || !context->format || !visual)
        return nullptr;
    return (HGLRC)glXCreateContext(X11Display(), visual, nullptr, True);
}

BOOL X11MakeCurrent(HDC dc, HGLRC glContext)
{
    Display* display = X11Display();
    DeviceContext* context = (DeviceContext*)dc;
    if (!context || !glContext)
        return glXMakeCurrent(display, None, nullptr) ? TRUE : FALSE;
    Window window = X11Window(context->window);
    return glXMakeCurrent(display, window, (GLXContext)glContext) ? TRUE : FALSE;
}

BOOL X11DeleteContext(HGLRC glContext)
{
    if (!glContext)
        return FALSE;
    glXDestroyContext(X11Display(), (GLXContext)glContext);
    return TRUE;
}

BOOL X11SwapBuffers(HDC dc)
{
    DeviceContext* context = (DeviceContext*)dc;
    if (!context)
        return FALSE;
    if (X11ShowFps) {
        WindowRecord* r = FindWindowRecord(context->window);
        X11DrawFpsLine(r ? r->width : 0, r ? r->height : 0);
    }
    glXSwapBuffers(X11Display(), X11Window(context->window));
    return TRUE;
}
