#pragma once

// What the end-to-end tests of the running saver share: a private Xvfb with
// a connection to it, the saver started against it, and ways to tell that
// it draws.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_session.h"

#include <string>
#include <vector>

// Generous: a loaded machine with two cores still gets there.
constexpr int START_TIMEOUT_MS = 30000;
constexpr int EXIT_TIMEOUT_MS = 15000;

class SaverSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts build/wirlo with these arguments, behind the launcher if there
    // is one; it is killed at tear-down if it is still running then.
    pid_t StartSaver(const std::vector<std::string>& args);

    // Waits until the saver's full-screen window exists and the knot shows.
    void WaitForFullScreenKnot();
    // Waits until window shows the knot.
    bool WaitForKnotIn(Window window);
    // Waits until the picture in window changes twice: the saver has
    // drawn a frame after reading every event sent to it before this call.
    bool WaitForTwoNewFrames(Window window);

    bool StillRunning();
    ExitResult WaitSaverExit(int timeoutMs = EXIT_TIMEOUT_MS);

    // Set before SetUp to change them.
    int serverWidth = 1024, serverHeight = 768;
    int startTimeoutMs = START_TIMEOUT_MS;
    std::vector<std::string> launcher;
    std::vector<std::string> saverEnv;  // KEY=VALUE entries for the saver

    XvfbServer server{};
    Display* display = nullptr;
    pid_t saver = 0;
    ExitResult ended{};  // how the saver ended, once it has
};

// A picture that shows the knot: a good share of rainbow pixels and a black
// background around them.
bool ShowsKnot(const Picture& picture);
