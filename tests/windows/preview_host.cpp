// Stands in for the display settings' preview pane: a window whose handle
// goes to the saver on its command line, as "/p HWND". When the window is
// closed, the saver is expected to end by itself; this program then exits
// with the saver's exit code (98: the saver did not start, 99: it did not end).
// With /close-at-child the window closes itself as soon as the saver's first
// window inside it is made, before the saver's CreateWindow has returned.
// Usage: preview_host [/close-at-child] SAVER.scr
#include <windows.h>

#include <cstdio>
#include <cstring>

constexpr DWORD SAVER_END_TIMEOUT_MS = 60000;
constexpr int CLIENT_WIDTH = 320;
constexpr int CLIENT_HEIGHT = 240;
static const char CLOSE_AT_CHILD[] = "/close-at-child ";
static bool CloseAtChild;

static LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && CloseAtChild) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

static HWND CreateHostWindow(HINSTANCE instance)
{
    WNDCLASS hostClass = {};
    hostClass.lpfnWndProc = HostProc;
    hostClass.hInstance = instance;
    hostClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    hostClass.lpszClassName = "WirloPreviewHost";
    RegisterClass(&hostClass);
    RECT frame = {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowEx(0, "WirloPreviewHost", "Wirlo preview host",
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 40, 40,
                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                          instance, nullptr);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR saverPath, int)
{
    CloseAtChild = std::strncmp(saverPath, CLOSE_AT_CHILD, sizeof CLOSE_AT_CHILD - 1) == 0;
    if (CloseAtChild)
        saverPath += sizeof CLOSE_AT_CHILD - 1;
    HWND host = CreateHostWindow(instance);
    if (!host)
        return 98;
    char line[1024];
    std::snprintf(line, sizeof line, "\"%s\" /p %lu", saverPath,
                  (unsigned long)(UINT_PTR)host);
    STARTUPINFO startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION saver = {};
    if (!CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &saver))
        return 98;

    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    DWORD code = 99;
    if (WaitForSingleObject(saver.hProcess, SAVER_END_TIMEOUT_MS) == WAIT_OBJECT_0)
        GetExitCodeProcess(saver.hProcess, &code);
    else
        TerminateProcess(saver.hProcess, 99);
    CloseHandle(saver.hThread);
    CloseHandle(saver.hProcess);
    return (int)code;
}
