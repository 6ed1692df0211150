#include "platform/user/window.h"

#include "platform/user/message_queue.h"
#include "platform/user/timers.h"
#include "platform/user/user_driver.h"
#include "platform/user/window_table.h"

static WindowRecord* FreeRecord()
{
    for (WindowRecord& r : UserWindows)
        if (!r.hwnd)
            return &r;
    return nullptr;
}

static WindowRecord* Reported(HWND hwnd)
{
    WindowRecord* r = UserFindWindowRecord(hwnd);
    return r && !r->destroying ? r : nullptr;
}

// Every window of ours inside outer takes its size, and those inside them
// take it in turn: the saver window fills its host, the view the saver
// window. Each is asked even where its record has that size already: the
// window system's notice of a size asked a moment ago may still be on its
// way. Its own notice of the new size brings WM_SIZE.
static void FillWindowsInside(HWND outer, int width, int height)
{
    for (WindowRecord& c : UserWindows) {
        if (!c.hwnd || c.parent != outer || c.destroying)
            continue;
        Driver().setWindowPos(c.hwnd, nullptr, 0, 0, width, height,
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        FillWindowsInside(c.hwnd, width, height);
    }
}

void UserWindowResized(HWND hwnd, int width, int height)
{
    WindowRecord* r = Reported(hwnd);
    if (!r) {
        if (hwnd && !UserFindWindowRecord(hwnd))
            FillWindowsInside(hwnd, width, height);
        return;
    }
    if (r->width == width && r->height == height)
        return;
    r->width = width;
    r->height = height;
    PostMessage(hwnd, WM_SIZE, 0, MAKELPARAM(width, height));
    if (!r->parent)
        FillWindowsInside(hwnd, width, height);
}

void UserWindowExposed(HWND hwnd)
{
    if (WindowRecord* r = UserFindWindowRecord(hwnd))
        r->needsPaint = true;
}

void UserWindowObscured(HWND hwnd, bool obscured)
{
    if (WindowRecord* r = UserFindWindowRecord(hwnd))
        r->obscured = obscured;
}

void UserWindowViewable(HWND hwnd, bool viewable)
{
    WindowRecord* r = Reported(hwnd);
    if (!r || r->nativeGone)
        return;
    // Coming into view the window system reports its visibility afresh;
    // until then it is not taken to be covered.
    if (viewable && !r->viewable)
        r->obscured = false;
    r->viewable = viewable;
}

static void ShowNewWindow(WindowRecord* r, bool topMost)
{
    r->shown = true;
    Driver().showWindow(r->hwnd, !r->parent);
    if (topMost) {
        Driver().takeInput(r->hwnd);
        r->ownsInput = true;
    }
}

// The native window and its record, named and watched, before any message.
static HWND MakeWindow(WindowRecord* r, const ClassRecord* windowClass, DWORD exStyle,
                       LPCSTR title, DWORD style, int x, int y, int width, int height,
                       HWND parent)
{
    WindowRecord* parentRecord = parent ? UserFindWindowRecord(parent) : nullptr;
    NativeWindowRequest request = {};
    request.parent = parent;
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = height;
    request.blackBackground = windowClass->blackBackground;
    request.topMost = !parent && (exStyle & WS_EX_TOPMOST);
    request.foreignHosted = parent && (!parentRecord || parentRecord->foreignHosted);
    request.className = windowClass->name;
    request.title = title ? title : "";
    request.icon = parent ? nullptr : windowClass->icon;
    HWND hwnd = Driver().createWindow(request);
    if (!hwnd)
        return nullptr;
    *r = WindowRecord{};
    r->hwnd = hwnd;
    r->windowClass = windowClass;
    r->parent = parent;
    r->style = style;
    r->width = width;
    r->height = height;
    r->foreignHosted = request.foreignHosted;
    ++UserWindowCount;
    return hwnd;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU, HINSTANCE, void*)
{
    const ClassRecord* windowClass = UserFindClass(className);
    WindowRecord* r = FreeRecord();
    if (!windowClass || !r)
        return nullptr;
    if (!(style & WS_CHILD))
        parent = nullptr;
    HWND hwnd = MakeWindow(r, windowClass, exStyle, title, style, x, y, width, height, parent);
    if (!hwnd)
        return nullptr;
    if (windowClass->proc(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (UserFindWindowRecord(hwnd) != r || r->destroying)
        return nullptr;
    if (style & WS_VISIBLE) {
        windowClass->proc(hwnd, WM_SIZE, 0, MAKELPARAM(width, height));
        ShowNewWindow(r, !parent && (exStyle & WS_EX_TOPMOST));
    }
    return hwnd;
}

// WM_DESTROY goes to the window first, then to its children, so each may
// assume its children still exist.
static void SendDestroy(WindowRecord* r)
{
    r->destroying = true;
    HWND hwnd = r->hwnd;
    r->windowClass->proc(hwnd, WM_DESTROY, 0, 0);
    for (WindowRecord& c : UserWindows)
        if (c.hwnd && c.parent == hwnd && !c.destroying)
            SendDestroy(&c);
}

static void FreeTree(HWND hwnd)
{
    for (WindowRecord& c : UserWindows)
        if (c.hwnd && c.parent == hwnd)
            FreeTree(c.hwnd);
    WindowRecord* r = UserFindWindowRecord(hwnd);
    if (!r)
        return;
    if (r->ownsInput)
        Driver().releaseInput();
    UserKillWindowTimers(hwnd);
    UserForgetMessages(hwnd);
    *r = WindowRecord{};
    --UserWindowCount;
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord* r = UserFindWindowRecord(hwnd);
    if (!r || r->destroying)
        return FALSE;
    SendDestroy(r);
    if (!r->nativeGone)
        Driver().destroyWindow(hwnd);
    FreeTree(hwnd);
    return TRUE;
}

static void MarkGone(HWND hwnd)
{
    for (WindowRecord& c : UserWindows)
        if (c.hwnd && c.parent == hwnd)
            MarkGone(c.hwnd);
    if (WindowRecord* r = UserFindWindowRecord(hwnd))
        r->nativeGone = true;
}

// The outermost of our windows that went down with r: natively a window
// takes its children with it, and the window system may tell of a child's
// end before its parent's.
static WindowRecord* OutermostGone(WindowRecord* r)
{
    for (;;) {
        WindowRecord* parent = UserFindWindowRecord(r->parent);
        if (!parent || parent->destroying || Driver().windowExists(parent->hwnd))
            return r;
        r = parent;
    }
}

static void TreeGone(WindowRecord* r)
{
    HWND hwnd = r->hwnd;
    MarkGone(hwnd);
    DestroyWindow(hwnd);
}

void UserWindowGone(HWND hwnd)
{
    if (!hwnd)
        return;
    if (WindowRecord* r = UserFindWindowRecord(hwnd)) {
        if (!r->destroying)
            TreeGone(OutermostGone(r));
        return;
    }
    for (WindowRecord& c : UserWindows)
        if (c.hwnd && c.parent == hwnd && !c.destroying)
            TreeGone(&c);
}

void UserDisplayChanged(int bitsPerPixel, int width, int height)
{
    for (WindowRecord& r : UserWindows)
        if (r.hwnd && !r.parent && !r.destroying)
            PostMessage(r.hwnd, WM_DISPLAYCHANGE, (WPARAM)bitsPerPixel, MAKELPARAM(width, height));
}

BOOL IsWindow(HWND hwnd)
{
    if (UserFindWindowRecord(hwnd))
        return TRUE;
    return hwnd && Driver().windowExists(hwnd) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    *rect = RECT{};
    if (WindowRecord* r = UserFindWindowRecord(hwnd)) {
        rect->right = r->width;
        rect->bottom = r->height;
        return TRUE;
    }
    return Driver().getClientRect(hwnd, rect);
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags)
{
    return Driver().setWindowPos(hwnd, after, x, y, width, height, flags);
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    WindowRecord* r = UserFindWindowRecord(hwnd);
    if (!r || (relation != GW_CHILD && relation != GW_HWNDNEXT))
        return nullptr;
    HWND parent = relation == GW_CHILD ? hwnd : r->parent;
    for (WindowRecord* c = relation == GW_CHILD ? UserWindows : r + 1;
         c < UserWindows + MAX_WINDOWS; ++c)
        if (c->hwnd && c->parent == parent && !c->destroying)
            return c->hwnd;
    return nullptr;
}

// Top-level windows of every client, ours included: a second instance must
// find the first.
HWND FindWindow(LPCSTR className, LPCSTR title)
{
    return Driver().findWindow(className, title);
}

BOOL SetForegroundWindow(HWND hwnd)
{
    return Driver().setForegroundWindow(hwnd);
}

HWND GetForegroundWindow()
{
    return Driver().getForegroundWindow();
}

int GetSystemMetrics(int index)
{
    return Driver().getSystemMetrics(index);
}
