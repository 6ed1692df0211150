/*
 * Fills the saver window with a child view and ties their lifetimes together: the view is created
 * in the parent's WM_CREATE and destroyed in its WM_DESTROY.
 */
#include "saver/saver_window.h"

#include "platform/scrnsave.h"
#include "render/view_window.h"

HWND ViewWindow;

static void CreateSaverView(HWND hwnd)
{
    RegisterViewClass(SaverInstance);

    RECT client;
    GetClientRect(hwnd, &client);
    // The view handles its own WM_CREATE inside this call, so its GL set-up has run before
    // ViewWindow is assigned.
    ViewWindow = CreateWindowEx(0, VIEW_CLASS_NAME, "Saver",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                client.right - client.left, client.bottom - client.top, hwnd,
                                nullptr, SaverInstance, nullptr);
}

LRESULT CALLBACK ScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        CreateSaverView(hwnd);
        return 0;
    case WM_DESTROY:
        DestroyWindow(ViewWindow);
        PostQuitMessage(0);
        return 0;
    case WM_ERASEBKGND:
        return BkgndErased;
    default:
        return DefScreenSaverProc(hwnd, msg, wParam, lParam);
    }
}
