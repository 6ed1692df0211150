// Debian's xsecurelock with Wirlo as its saver module: the knot on the
// locked screen, and no Wirlo process left once the screen is unlocked or
// xsecurelock is stopped.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/x_fixture.h"

#include <X11/Xlib.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum Ending { UNLOCKED, STOPPED };

class XSecureLock : public XSessionTest, public ::testing::WithParamInterface<Ending> {
protected:
    void TearDown() override
    {
        XSessionTest::TearDown();
        if (!dir.empty())
            fs::remove_all(dir);
    }

    pid_t locker = 0;
    std::string dir;
};

// xsecurelock needs no other user here, nor XSECURELOCK_NO_COMPOSITE: on
// Xvfb it draws its savers in the composite overlay. It unlocks when its
// authentication module says yes; PAM would want a password, so the module
// here is one that always says yes. Everything else is xsecurelock's own.
TEST_P(XSecureLock, ShowsTheKnotAndLeavesNoWirloBehind)
{
    if (!OnPath("xsecurelock"))
        GTEST_SKIP() << "xsecurelock is not installed (tools/install-deps.sh test installs it)";
    ASSERT_TRUE(Open(800, 600));
    char pattern[] = "/tmp/wirlo-xsl.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    const std::string accept = dir + "/authproto_accept";
    std::ofstream(accept) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(chmod(accept.c_str(), 0755), 0);
    // A copy of its own, so that no other test's Wirlo is counted as this one.
    const std::string saver = dir + "/wirlo";
    std::error_code error;
    fs::copy_file(WirloPath(), saver, error);
    ASSERT_FALSE(error) << error.message();

    ASSERT_EQ(CountRunning(saver), 0);
    locker = Start({"xsecurelock"},
                   {"XSECURELOCK_SAVER=" + saver, "XSECURELOCK_AUTHPROTO=" + accept});
    Picture screen;
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadScreen(display, &screen) && CountColourful(screen) > 800 * 600 / 100;
        },
        60000))
        << "no knot on the locked screen; colourful pixels: " << CountColourful(screen);
    EXPECT_EQ(CountRunning(saver), 1);

    if (GetParam() == UNLOCKED)
        PressKey(display, "space");
    else
        kill(locker, SIGTERM);
    ExitResult end = WaitExit(locker, 30000);
    ASSERT_TRUE(end.finished) << "xsecurelock still runs";
    if (GetParam() == UNLOCKED) {
        EXPECT_FALSE(end.signalled);
        EXPECT_EQ(end.code, 0) << "not unlocked";
    }
    EXPECT_TRUE(WaitFor([&] { return CountRunning(saver) == 0; }, 20000))
        << "Wirlo outlived the lock";
}

INSTANTIATE_TEST_SUITE_P(Ends, XSecureLock, ::testing::Values(UNLOCKED, STOPPED),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param == UNLOCKED ? "Unlocked" : "Stopped");
                         });

}  // namespace
