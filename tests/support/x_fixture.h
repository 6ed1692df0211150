#pragma once

// The one X session of the end-to-end tests: a private Xvfb with the test's
// own connection, a window manager if the test wants one, the saver and any
// other program the test starts on it. Everything started is ended when the
// session closes, which its destructor does: also when an assertion fails
// before the test's own clean-up.
//
// A fixture derives from XSessionTest (and from WithParamInterface for
// parameters) and calls Open in SetUp or in the test; a test without a
// fixture, or one that needs a second server, declares an XSession.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_session.h"

#include <string>
#include <vector>

// Generous: a loaded machine with two cores still gets there.
constexpr int START_TIMEOUT_MS = 30000;
constexpr int EXIT_TIMEOUT_MS = 15000;

class XSession {
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession() { Close(); }

    // Starts the server (width x height x 24, serverArgs passed on) and
    // connects to it; false if either fails.
    bool Open(int width = 1024, int height = 768, const std::vector<std::string>& serverArgs = {});
    // A screen that changes size as a monitor's does, which Xvfb's never
    // does: Xephyr, resizable, in a window on a private Xvfb. server and
    // display are the nested server's; false if it cannot be had (is
    // skipped: Xephyr or xrandr is not installed).
    bool OpenNested(int width, int height, bool* skipped);
    // The nested server's screen takes a new size through RandR, as xrandr
    // -s sets it; false unless the root then has that size.
    bool SetScreenSize(int width, int height);
    // Kills what is still running, disconnects and stops the server. Again
    // is harmless.
    void Close();
    // SIGKILL to everything started, and nothing else: for a test process
    // that ends without unwinding (done for every open session at exit).
    void KillEverything();

    // Starts a window manager (argv, for example {"openbox", "--sm-disable"})
    // and waits until it frames a window mapped for the purpose; false if it
    // never does.
    bool StartWindowManager(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env = {});

    // build/wirlo with these arguments, behind the launcher if there is one.
    pid_t StartSaver(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {},
                     const std::vector<std::string>& launcher = {});
    // Any other program, killed at Close if it is still running then.
    pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

    // How the saver ended, once it has; an unfinished result otherwise.
    ExitResult WaitSaverExit(int timeoutMs = EXIT_TIMEOUT_MS);
    bool SaverRunning();
    // Kills the saver if it still runs.
    void KillSaver();

    // Waits until window shows the knot; if it never does, the failure
    // report (the window's tree, the saver's state and tables) is printed.
    bool WaitForKnotIn(Window window, int timeoutMs = START_TIMEOUT_MS);
    // The failure report for a saver that shows nothing in window.
    std::string Describe(Window window);

    XvfbServer server{};
    Display* display = nullptr;
    pid_t saver = 0;
    ExitResult ended{};  // how the saver ended, once it has

private:
    XvfbServer host_{};  // the Xvfb under a nested server
    std::vector<pid_t> programs_;
    pid_t manager_ = 0;
};

// A test fixture with a session: closed at tear-down, after the saver's
// tables have been described if the test failed while it still ran.
class XSessionTest : public ::testing::Test, public XSession {
protected:
    void TearDown() override;
};

// A picture that shows the knot: a good share of rainbow pixels and a black
// background around them.
bool ShowsKnot(const Picture& picture);

// Where the knot's colours lie in a picture.
struct Spread {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
};
Spread ColourSpread(const Picture& picture);
// The knot drawn for a window of this size: centred in it (a tumbling knot
// sways a little about the centre) and at least half its smaller side across
// both ways. A view still drawing for an older size has its knot elsewhere.
bool KnotFits(const Spread& spread, int width, int height);
