// Wirlo's screen-saver library: process entry, mode, saver window, message
// loop and the default reaction to user input. Written once against Win32;
// on Linux the portable subset (platform/user) answers the same calls.
#include "platform/scrnsave.h"

HINSTANCE SaverInstance;

static const char SAVER_CLASS[] = "WindowsScreenSaverClass";
static const char SAVER_TITLE[] = "Screen Saver";
static const char PREVIEW_TITLE[] = "Preview";
// How far the pointer may wander before it counts as the user coming back.
static const LONG MOVE_THRESHOLD = 4;

static bool InPreview;
static POINT StartCursor;
static bool StartCursorKnown;

static bool MovedFarFromStart()
{
    POINT now;
    if (!GetCursorPos(&now))
        return false;
    // Where the system could not tell where the pointer was when the saver
    // started, it started where it is first seen.
    if (!StartCursorKnown) {
        StartCursor = now;
        StartCursorKnown = true;
        return false;
    }
    LONG dx = now.x - StartCursor.x;
    LONG dy = now.y - StartCursor.y;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) > MOVE_THRESHOLD;
}

static bool EndsSaver(UINT msg, WPARAM wParam)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_POWERBROADCAST:
        return true;
    case WM_ACTIVATE:
        return LOWORD(wParam) == WA_INACTIVE;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        return wParam == FALSE;
    case WM_MOUSEMOVE:
        return MovedFarFromStart();
    default:
        return false;
    }
}

LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!InPreview) {
        if (EndsSaver(msg, wParam))
            PostMessage(hwnd, WM_CLOSE, 0, 0);
        if (msg == WM_SETCURSOR) {
            SetCursor(nullptr);
            return TRUE;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

static bool IsRefusedSysCommand(WPARAM wParam)
{
    // A running saver is neither started again nor closed from the system menu.
    UINT command = (UINT)(wParam & 0xFFF0);
    return command == SC_SCREENSAVE || command == SC_CLOSE;
}

// The screen took a new size (a monitor plugged in or taken away, a new
// mode): the full-screen saver window covers the virtual screen again. A
// smaller screen may have moved the pointer into it: that is no user coming
// back, so the pointer's start is where it is now.
static void CoverVirtualScreen(HWND hwnd)
{
    StartCursorKnown = GetCursorPos(&StartCursor) != FALSE;
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    SetWindowPos(hwnd, HWND_TOPMOST, GetSystemMetrics(SM_XVIRTUALSCREEN),
                 GetSystemMetrics(SM_YVIRTUALSCREEN), width, height, SWP_NOACTIVATE);
#ifdef _WIN32
    // Windows leaves a window's children as they were; the subset on Linux
    // has them fill a top-level that took a new size (platform/user/window.cpp).
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SetWindowPos(child, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
#endif
}

static LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        StartCursorKnown = GetCursorPos(&StartCursor) != FALSE;
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SETTEXT:
        // The title is how a second instance finds this one.
        return FALSE;
    case WM_SYSCOMMAND:
        if (!InPreview && IsRefusedSysCommand(wParam))
            return FALSE;
        break;
    case WM_DISPLAYCHANGE:
        if (!InPreview)
            CoverVirtualScreen(hwnd);
        break;
    default:
        break;
    }
    return ScreenSaverProc(hwnd, msg, wParam, lParam);
}

static void RegisterSaverClass(HINSTANCE instance)
{
    WNDCLASS saverClass = {};
    saverClass.style = CS_HREDRAW | CS_VREDRAW;
    saverClass.lpfnWndProc = SaverWindowProc;
    saverClass.hInstance = instance;
    saverClass.hIcon = LoadIcon(instance, MAKEINTRESOURCE(ID_APP));
    saverClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    saverClass.lpszClassName = SAVER_CLASS;
    RegisterClass(&saverClass);
}

// GetMessage fails where the system can no longer run the program (on
// Linux, a GL set-up that failed): that run ends as one the library cannot
// make.
static int RunMessageLoop()
{
    MSG msg;
    BOOL got;
    while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0)
        DispatchMessage(&msg);
    return got < 0 ? -1 : (int)msg.wParam;
}

static int RunFullScreen(HINSTANCE instance)
{
    HWND running = FindWindow(SAVER_CLASS, SAVER_TITLE);
    if (running) {
        SetWindowPos(running, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(running);
        return 0;
    }
    RegisterSaverClass(instance);
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, SAVER_CLASS, SAVER_TITLE, WS_POPUP | WS_VISIBLE,
                               GetSystemMetrics(SM_XVIRTUALSCREEN),
                               GetSystemMetrics(SM_YVIRTUALSCREEN),
                               GetSystemMetrics(SM_CXVIRTUALSCREEN),
                               GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr, nullptr, instance,
                               nullptr);
    if (!hwnd)
        return -1;
    return RunMessageLoop();
}

#ifdef _WIN32
// A preview ends when its host window goes. Windows destroys the preview with
// the host's window, whatever ended it; Wine, when the host's process is
// killed, destroys the host's windows without a word to this process, and the
// preview would draw on for no one. So the preview also looks for its host
// now and then, on a timer of the thread's own: it keeps coming whatever
// happens to the saver's windows and their timers, and costs one IsWindow.
// (On X the server destroys a killed client's windows, ours in them
// included, and says so.)
static const UINT HOST_CHECK_PERIOD_MS = 250;
static HWND PreviewHost;
static HWND PreviewWindow;

static void CALLBACK CheckPreviewHost(HWND, UINT, UINT_PTR, DWORD)
{
    if (IsWindow(PreviewHost))
        return;
    // The usual end where the saver's window is still ours to destroy: its
    // WM_DESTROY ends the loop.
    if (IsWindow(PreviewWindow))
        DestroyWindow(PreviewWindow);
    else
        PostQuitMessage(0);
}

static void WatchPreviewHost(HWND host, HWND preview)
{
    PreviewHost = host;
    PreviewWindow = preview;
    SetTimer(nullptr, 0, HOST_CHECK_PERIOD_MS, CheckPreviewHost);
}
#else
static void WatchPreviewHost(HWND, HWND) {}
#endif

// A preview that cannot start ends with -1, unless its host was seen before
// and is gone now: then it went as it may at any later moment, and the
// preview ends as it would then.
static int Unstarted(const SaverArgs& args, HWND host)
{
    return args.hostSeen && !IsWindow(host) ? 0 : -1;
}

static int RunPreview(HINSTANCE instance, const SaverArgs& args)
{
    HWND host = (HWND)(UINT_PTR)args.window;
    if (!IsWindow(host))
        return Unstarted(args, host);
    InPreview = true;
    RECT client = {};
    GetClientRect(host, &client);
    RegisterSaverClass(instance);
    HWND hwnd = CreateWindowEx(0, SAVER_CLASS, PREVIEW_TITLE, WS_CHILD | WS_VISIBLE, 0, 0,
                               client.right - client.left, client.bottom - client.top, host,
                               nullptr, instance, nullptr);
    // The host was there a moment ago: one that went while the preview was
    // being made (Windows then answers no window) went as it may at any
    // later moment.
    if (!hwnd)
        return IsWindow(host) ? -1 : 0;
    WatchPreviewHost(host, hwnd);
    return RunMessageLoop();
}

// An empty command line asks for the dialog with no owner; "c" without a
// usable handle gives it to whatever window has the focus.
static HWND ConfigureOwner(const SaverArgs& args)
{
    if (args.letter == '\0')
        return nullptr;
    if (args.hasWindow && IsWindow((HWND)(UINT_PTR)args.window))
        return (HWND)(UINT_PTR)args.window;
    return GetForegroundWindow();
}

static int RunConfigure(HINSTANCE instance, const SaverArgs& args)
{
    if (!RegisterDialogClasses(instance))
        return -1;
    HWND owner = ConfigureOwner(args);
    return (int)DialogBox(instance, MAKEINTRESOURCE(DLG_SCRNSAVECONFIGURE), owner,
                          ScreenSaverConfigureDialog);
}

int RunScreenSaver(HINSTANCE instance, const SaverArgs& args)
{
    SaverInstance = instance;
    switch (args.mode) {
    case SAVER_MODE_FULL_SCREEN:
        return RunFullScreen(instance);
    case SAVER_MODE_PREVIEW:
        return RunPreview(instance, args);
    case SAVER_MODE_CONFIGURE:
        return RunConfigure(instance, args);
    case SAVER_MODE_PASSWORD:
        // Saver passwords belong to the Windows 95 family only.
        return -1;
    default:
        return -1;
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    return RunScreenSaver(instance, ParseSaverArgs(commandLine));
}
