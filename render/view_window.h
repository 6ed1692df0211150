#pragma once

#include "platform/win32.h"

// Per-view state: valid from the view's creation to its destruction.
extern HDC ViewDC;
extern HGLRC ViewGLContext;
extern UINT_PTR FrameTimerId;
extern int ViewWidth, ViewHeight;
extern PIXELFORMATDESCRIPTOR ViewPixelFormat;
// 1 once a view exists: the system never paints a background under the knot.
extern int BkgndErased;

constexpr UINT FRAME_PERIOD_MS = 33;
constexpr UINT_PTR FRAME_TIMER = 1;

// The view's window class: a device context of its own, redrawn whole on
// any resize, ViewWndProc and nothing else.
constexpr char VIEW_CLASS_NAME[] = "NTDEVCLASS";
void RegisterViewClass(HINSTANCE instance);

LRESULT CALLBACK ViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
