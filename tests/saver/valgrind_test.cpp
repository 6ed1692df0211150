// The saver under memcheck, run as a user would run it: no leak and no
// invalid access in its own code, from start to a normal end.
#include "tests/saver/saver_session.h"

#include <fstream>
#include <sstream>

namespace {

// Memcheck makes everything some fifty times slower.
constexpr int VALGRIND_TIMEOUT_MS = 240000;

class UnderValgrind : public SaverSession {
protected:
    void SetUp() override
    {
        serverWidth = 320;
        serverHeight = 240;
        startTimeoutMs = VALGRIND_TIMEOUT_MS;
        SaverSession::SetUp();
    }

    void UseValgrind(const std::string& name)
    {
        log = BuildDir() + "/valgrind-" + name + ".log";
        launcher = {"valgrind", "--error-exitcode=99", "--leak-check=full",
                    "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
                    "--keep-debuginfo=yes", "--num-callers=30",
                    "--suppressions=" WIRLO_SOURCE_DIR "/tests/saver/mesa.supp",
                    "--log-file=" + log};
    }

    void ExpectCleanEnd()
    {
        ExitResult result = WaitSaverExit(VALGRIND_TIMEOUT_MS);
        ASSERT_TRUE(result.finished);
        EXPECT_FALSE(result.signalled);
        std::ifstream in(log);
        std::stringstream report;
        report << in.rdbuf();
        EXPECT_EQ(result.code, 0) << report.str();
    }

    std::string log;
};

TEST_F(UnderValgrind, FullScreenUntilAKey)
{
    UseValgrind("full-screen");
    StartSaver({"/s"});
    WaitForFullScreenKnot();
    ASSERT_TRUE(WaitForTwoNewFrames(DefaultRootWindow(display)));
    PressKey(display, "a");
    ExpectCleanEnd();
}

TEST_F(UnderValgrind, PreviewUntilTheHostGoes)
{
    UseValgrind("preview");
    Window host = CreateHostWindow(display, 0, 0, 200, 150);
    StartSaver({"/p", std::to_string(host)});
    ASSERT_TRUE(WaitForKnotIn(host));
    ASSERT_TRUE(WaitForTwoNewFrames(host));
    XDestroyWindow(display, host);
    XSync(display, False);
    ExpectCleanEnd();
}

}  // namespace
