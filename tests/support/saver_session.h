#pragma once

// What the end-to-end tests of the running saver share: the one X session
// (tests/support/x_fixture.h) of a size set before SetUp, the saver started
// on it behind a launcher or with an environment of the test's, and ways to
// tell that it draws.

#include "tests/support/x_fixture.h"

#include <string>
#include <vector>

class SaverSession : public XSessionTest {
protected:
    void SetUp() override;

    // Starts build/wirlo with these arguments, behind the launcher if there
    // is one and with saverEnv; it is killed at tear-down if it is still
    // running then.
    pid_t StartSaver(const std::vector<std::string>& args);

    // Waits until the saver's full-screen window exists and the knot shows.
    void WaitForFullScreenKnot();
    // Waits until window shows the knot.
    bool WaitForKnotIn(Window window) { return XSession::WaitForKnotIn(window, startTimeoutMs); }
    // Waits until the picture in window changes twice: the saver has
    // drawn a frame after reading every event sent to it before this call.
    bool WaitForTwoNewFrames(Window window);

    bool StillRunning() { return SaverRunning(); }

    // Set before SetUp to change them.
    int serverWidth = 1024, serverHeight = 768;
    int startTimeoutMs = START_TIMEOUT_MS;
    std::vector<std::string> launcher;
    std::vector<std::string> saverEnv;  // KEY=VALUE entries for the saver
};
