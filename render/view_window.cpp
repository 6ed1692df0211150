/*
 * Runs the GL view from its window messages. WM_CREATE makes a context current and starts the
 * frame timer, WM_SIZE sets viewport and camera, WM_TIMER draws a frame, and WM_DESTROY takes it
 * all down. The GL calls name no context, so those made on a resize or a tick rely on the one
 * CreateView left current.
 */
#include "render/view_window.h"

#include "geometry/knot_mesh.h"
#include "platform/scrnsave.h"
#include "render/frame.h"

HDC ViewDC;
HGLRC ViewGLContext;
UINT_PTR FrameTimerId;
int ViewWidth, ViewHeight;
int BkgndErased = 0;

PIXELFORMATDESCRIPTOR ViewPixelFormat = {
    sizeof(PIXELFORMATDESCRIPTOR), 1,
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL,
    PFD_TYPE_RGBA, 24,
    0, 0, 0, 0, 0, 0,  // colour channel bits and shifts
    0, 0,              // alpha
    0, 0, 0, 0, 0,     // accumulation
    0, 0, 0,           // depth, stencil, auxiliary buffers
    PFD_MAIN_PLANE, 0,
    0, 0, 0,           // layer, visible and damage masks
};

void RegisterViewClass(HINSTANCE instance)
{
    WNDCLASS viewClass = {};
    viewClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    viewClass.lpfnWndProc = ViewWndProc;
    viewClass.hInstance = instance;
    viewClass.lpszClassName = VIEW_CLASS_NAME;
    RegisterClass(&viewClass);
}

static void CreateView(HWND hwnd)
{
    BuildQuadIndices();
    ViewDC = GetDC(hwnd);
    // The descriptor starts without these two: SwapBuffers needs the back buffer and GL_DEPTH_TEST
    // the depth bits, so both go in before ChoosePixelFormat reads it.
    ViewPixelFormat.dwFlags |= PFD_DOUBLEBUFFER;
    ViewPixelFormat.cDepthBits = 16;
    BkgndErased = 1;
    int format = ChoosePixelFormat(ViewDC, &ViewPixelFormat);
    SetPixelFormat(ViewDC, format, &ViewPixelFormat);
    ViewGLContext = wglCreateContext(ViewDC);
    wglMakeCurrent(ViewDC, ViewGLContext);
    glEnable(GL_NORMALIZE);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    FrameTimerId = SetTimer(hwnd, FRAME_TIMER, FRAME_PERIOD_MS, nullptr);
}

static void ResizeView(LPARAM lParam)
{
    ViewWidth = LOWORD(lParam);
    ViewHeight = HIWORD(lParam);
    glViewport(0, 0, ViewWidth, ViewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window with no height still gets a finite aspect ratio.
    double aspect = (double)ViewWidth / (double)(ViewHeight ? ViewHeight : 1);
    gluPerspective(60.0, aspect, 0.5, 100.0);
    // GL_MODELVIEW stays selected afterwards, because DrawFrame pushes and rotates whichever
    // matrix is current.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(3, 0, 2, 0, 0, 0, 0, 0, 1);
}

static void DestroyView(HWND hwnd)
{
    // The timer goes before the context its ticks draw with, and the context is released before it
    // is deleted, while the DC is still held.
    KillTimer(hwnd, FrameTimerId);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(ViewGLContext);
    ReleaseDC(hwnd, ViewDC);
    PostQuitMessage(0);
}

LRESULT CALLBACK ViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        CreateView(hwnd);
        return 0;
    case WM_SIZE:
        ResizeView(lParam);
        return 0;
    case WM_TIMER:
        DrawFrame();
        return 0;
    case WM_ERASEBKGND:
        return BkgndErased;
    case WM_DESTROY:
        DestroyView(hwnd);
        return 0;
    default:
        return DefScreenSaverProc(hwnd, msg, wParam, lParam);
    }
}
