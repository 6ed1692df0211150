/*
 * Runs Windows programs under Wine on a test's X display and works their dialogs by keyboard.
 * StopWine, StartWine and RunWine build their command line with WineCommand and pass
 * WineEnvironment along, so that they meet the same prefix and log. The fixture opens the X
 * session first and, at tear-down, stops Wine while the display is still there, then lets the base
 * class close it.
 */
#include "tests/support/wine_session.h"

#include <cstdlib>
#include <cstring>

constexpr int WINESERVER_TIMEOUT_MS = 60000;

std::string WinePrefix()
{
    const char* prefix = std::getenv("WIRLO_WINE_PREFIX");
    return prefix && *prefix ? prefix : WINE_PREFIX;
}

bool WineShowsChildGlOnScreen()
{
    const char* onScreen = std::getenv("WIRLO_WINE_ON_SCREEN");
    return onScreen && std::strcmp(onScreen, "1") == 0;
}

std::vector<std::string> WineEnvironment()
{
    return {"WINEPREFIX=" + WinePrefix(), "WINEDEBUG=-all", "WINEARCH=win64",
            "WINEDLLOVERRIDES=mscoree,mshtml="};
}

std::vector<std::string> WineCommand(const std::vector<std::string>& argv)
{
    // The shell takes the log path as $1 and shifts it away, which leaves "$@" as argv, word for
    // word; the second "sh" fills $0. Through exec the program keeps the shell's pid, so waiting
    // for or killing that pid reaches the program itself.
    std::vector<std::string> line = {
        "sh", "-c", "log=$1; shift; exec \"$@\" </dev/null >>\"$log\" 2>&1", "sh",
        WinePrefix() + ".log"};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

std::string WindowsPath(const std::string& unixPath)
{
    // For example, /tmp/a.exe becomes Z:\tmp\a.exe.
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void StopWine(const std::string& display)
{
    // -k ends the server and its programs; -w then waits until the server is gone.
    RunProgram(WineCommand({"wineserver", "-k"}), display, WINESERVER_TIMEOUT_MS,
               WineEnvironment());
    RunProgram(WineCommand({"wineserver", "-w"}), display, WINESERVER_TIMEOUT_MS,
               WineEnvironment());
}

Window WaitForViewableWindow(Display* display, const char* name, int timeoutMs)
{
    Window found = 0;
    bool shown = WaitFor(
        [&] {
            found = FindWindowByName(display, name);
            XWindowAttributes a;
            return found && XGetWindowAttributes(display, found, &a) && a.map_state == IsViewable;
        },
        timeoutMs);
    return shown ? found : 0;
}

bool FocusWindow(Display* display, Window window, int timeoutMs)
{
    return WaitFor(
        [&] {
            // Asked again on each round, because the X server refuses focus to a window that is
            // not viewable yet.
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            Window focus;
            int revert;
            XGetInputFocus(display, &focus, &revert);
            return focus == window;
        },
        timeoutMs);
}

void WineSessionTest::SetUp()
{
    ASSERT_TRUE(Open());
    TolerateVanishingWindows();
}

void WineSessionTest::TearDown()
{
    if (server.pid > 0)
        StopWine(server.name);
    XSessionTest::TearDown();
}

pid_t WineSessionTest::StartWine(const std::vector<std::string>& argv)
{
    std::vector<std::string> line = {"wine"};
    line.insert(line.end(), argv.begin(), argv.end());
    return Start(WineCommand(line), WineEnvironment());
}

ExitResult WineSessionTest::RunWine(const std::vector<std::string>& argv, int timeoutMs)
{
    std::vector<std::string> line = {"wine"};
    line.insert(line.end(), argv.begin(), argv.end());
    return RunProgram(WineCommand(line), server.name, timeoutMs, WineEnvironment());
}

ExitResult WineSessionTest::ReturnOnDialog(Window dialog, pid_t process, int timeoutMs)
{
    constexpr int KEY_ANSWER_MS = 2000;
    ExitResult result = {};
    WaitFor(
        [&] {
            // The wait for process runs even without focus, so a program that ends by itself also
            // stops the loop. A round can take twice KEY_ANSWER_MS, so the call may overrun
            // timeoutMs by about 4 seconds.
            if (FocusWindow(display, dialog, KEY_ANSWER_MS))
                PressKey(display, "Return");
            result = WaitExit(process, KEY_ANSWER_MS);
            return result.finished;
        },
        timeoutMs);
    return result;
}
