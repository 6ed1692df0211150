#pragma once

// Running the Windows build under Wine on a private Xvfb: one Wine prefix
// under the build directory, shared by the tests that run one at a time.

#include <string>
#include <vector>

#include "tests/support/x_fixture.h"

// The prefix: $WIRLO_WINE_PREFIX where that is set (another release's Wine
// would upgrade this build's prefix, so it gets one of its own), else the
// one under the build directory.
std::string WinePrefix();

// Whether the Wine under test shows on the screen what a child window draws
// with OpenGL ($WIRLO_WINE_ON_SCREEN=1). Then the knot must be found in the
// root window's pixels, where a user sees it; otherwise it is enough that
// Wine drew it into a window of its own (Debian 12's Wine never copies it
// to the screen).
bool WineShowsChildGlOnScreen();

// KEY=VALUE entries that point Wine at the tests' prefix and silence it.
std::vector<std::string> WineEnvironment();

// argv (wine, wineboot, ...) with its standard streams on a log file beside
// the prefix instead of the test's own: Wine's services outlive the program
// that started them, and a stream they hold would keep the test's output
// open after the test has ended.
std::vector<std::string> WineCommand(const std::vector<std::string>& argv);

// A Unix path as a Windows program sees it through Wine's Z: drive.
std::string WindowsPath(const std::string& unixPath);

// Ends every Wine process of the prefix and waits until they are gone.
void StopWine(const std::string& display);

// A viewable window named name, or 0 if none shows within timeoutMs.
Window WaitForViewableWindow(Display* display, const char* name, int timeoutMs);

// Gives window the keyboard focus, as a user's click would: without a
// window manager nothing else does. False if it never takes it.
bool FocusWindow(Display* display, Window window, int timeoutMs);

// The X session of a test that runs Windows programs: Wine's processes of
// the prefix are ended before the session's server goes, also when the
// test fails half-way.
class WineSessionTest : public XSessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // wine with argv, its streams on the prefix's log; ended at tear-down.
    pid_t StartWine(const std::vector<std::string>& argv);
    // wine with argv, waited for up to timeoutMs.
    ExitResult RunWine(const std::vector<std::string>& argv, int timeoutMs);
    // Focuses dialog and presses Return on it until process has ended, or
    // timeoutMs has passed: a key that comes before Wine has made the dialog
    // its foreground window goes nowhere.
    ExitResult ReturnOnDialog(Window dialog, pid_t process, int timeoutMs);
};
