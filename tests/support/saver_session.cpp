/*
 * Runs the saver on the fixture's X session and judges that it draws by polling pictures of a
 * window.
 */
#include "tests/support/saver_session.h"

void SaverSession::SetUp()
{
    ASSERT_TRUE(Open(serverWidth, serverHeight));
}

pid_t SaverSession::StartSaver(const std::vector<std::string>& args)
{
    return XSession::StartSaver(args, saverEnv, launcher);
}

void SaverSession::WaitForFullScreenKnot()
{
    ASSERT_TRUE(WaitFor([&] { return FindWindowByName(display, "Screen Saver") != 0; },
                        startTimeoutMs));
    ASSERT_TRUE(WaitForKnotIn(DefaultRootWindow(display)));
}

bool SaverSession::WaitForTwoNewFrames(Window window)
{
    // The server has handled the test's earlier requests before the first picture is taken.
    XSync(display, False);
    Picture last;
    if (!ReadWindow(display, window, &last))
        return false;
    // The first change may be a frame begun before the call; the second was started after it.
    for (int change = 0; change < 2; ++change) {
        Picture now;
        bool changed = WaitFor(
            [&] { return ReadWindow(display, window, &now) && CountDifferent(now, last) > 0; },
            startTimeoutMs);
        if (!changed)
            return false;
        // Otherwise one change would count twice.
        last = now;
    }
    return true;
}
