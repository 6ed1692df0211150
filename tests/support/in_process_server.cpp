/*
 * Brings up one X server for the whole test process and gives the tests message pumps that cannot
 * block for ever. The environment object is registered with gtest during static initialisation, so
 * the server is up before the first test and stops after the last. The pumps all rest on
 * NextMessage, which bounds a blocking GetMessage with a timer on a hidden window.
 */
#include "tests/support/in_process_server.h"

#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/x11_driver.h"

#include <cstdlib>

namespace {

XvfbServer Server;
Display* Other;

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(StartXvfb(1024, 768, &Server));
        // Set before the layer connects, so code that reads $DISPLAY reaches the private server
        // and not the developer's desktop.
        setenv("DISPLAY", Server.name.c_str(), 1);
        ASSERT_NE(X11OpenDisplay(Server.name.c_str()), nullptr);
        X11InstallErrorHandlers();
        UseDriver(&X11_DRIVER);
        Other = XOpenDisplay(Server.name.c_str());
        ASSERT_NE(Other, nullptr);
    }

    void TearDown() override
    {
        // Both connections are closed before the server stops, as Xlib ends the process when a
        // server vanishes under an open connection that is then used.
        XCloseDisplay(Other);
        X11CloseDisplay();
        StopXvfb(&Server);
    }
};

::testing::Environment* const ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

LRESULT CALLBACK WatchdogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A hidden window of its own carries the watchdog timer.
HWND Watchdog()
{
    static HWND watchdog = nullptr;
    if (!IsWindow(watchdog)) {
        WNDCLASS watchdogClass = {};
        watchdogClass.lpfnWndProc = WatchdogProc;
        watchdogClass.lpszClassName = "TestWatchdog";
        RegisterClass(&watchdogClass);
        watchdog = CreateWindowEx(0, "TestWatchdog", "watchdog", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, nullptr, nullptr);
    }
    return watchdog;
}

constexpr UINT_PTR WATCHDOG_TIMER = 0x7E57;

}  // namespace

Display* OtherClient()
{
    return Other;
}

bool NextMessage(MSG* msg, int timeoutMs, BOOL* result)
{
    HWND watchdog = Watchdog();
    SetTimer(watchdog, WATCHDOG_TIMER, (UINT)timeoutMs, nullptr);
    bool got = false;
    for (;;) {
        BOOL taken = GetMessage(msg, nullptr, 0, 0);
        if (result)
            *result = taken;
        // GetMessage gives 0 for the quit message and -1 for an error; both end the wait as news.
        if (taken <= 0) {
            got = true;  // the quit message is news too
            break;
        }
        if (msg->hwnd == watchdog && msg->message == WM_TIMER)
            break;
        // A message without a window is dropped and the loop goes on under the same timer, so such
        // messages do not extend the wait.
        if (msg->hwnd) {
            got = true;
            break;
        }
    }
    KillTimer(watchdog, WATCHDOG_TIMER);
    return got;
}

bool PumpUntil(HWND hwnd, UINT message, int timeoutMs)
{
    MSG msg;
    // Each call sets the timer anew, so timeoutMs bounds the gap between messages, not the whole
    // wait.
    while (NextMessage(&msg, timeoutMs)) {
        if (msg.message == WM_QUIT)
            continue;
        DispatchMessage(&msg);
        if (msg.hwnd == hwnd && msg.message == message)
            return true;
    }
    return false;
}

bool PumpWhile(const std::function<bool()>& busy, int timeoutMs)
{
    return WaitFor(
        [&] {
            MSG msg;
            // Waiting in slices of 50 ms lets busy() be asked again even when no message comes.
            if (busy())
                if (NextMessage(&msg, 50) && msg.message != WM_QUIT)
                    DispatchMessage(&msg);
            return !busy();
        },
        timeoutMs);
}
