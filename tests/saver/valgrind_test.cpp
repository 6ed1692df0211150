// The saver under memcheck, run as a user would run it: no leak and no
// invalid access in its own code, from start to a normal end.
#include "tests/support/saver_session.h"

#include <fstream>
#include <sstream>

namespace {

// Memcheck makes everything some fifty times slower.
constexpr int VALGRIND_TIMEOUT_MS = 240000;

std::string LogPath(const std::string& name)
{
    return BuildDir() + "/valgrind-" + name + ".log";
}

std::vector<std::string> Memcheck(const std::string& name)
{
    return {"valgrind", "--error-exitcode=99", "--leak-check=full",
            "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
            "--keep-debuginfo=yes", "--num-callers=30",
            "--suppressions=" WIRLO_SOURCE_DIR "/tests/saver/mesa.supp",
            "--log-file=" + LogPath(name)};
}

void ExpectClean(const ExitResult& result, const std::string& name)
{
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    std::ifstream in(LogPath(name));
    std::stringstream report;
    report << in.rdbuf();
    EXPECT_EQ(result.code, 0) << report.str();
}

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
        run = name;
        launcher = Memcheck(name);
    }

    void ExpectCleanEnd()
    {
        ExpectClean(WaitSaverExit(VALGRIND_TIMEOUT_MS), run);
    }

    std::string run;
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

// The race a preview host's owner can win at any frame, made certain: the
// host is gone before the next frames are drawn and swapped.
TEST(UnderValgrindInProcess, FramesIntoAVanishedHost)
{
    std::vector<std::string> argv = Memcheck("vanished-host");
    argv.push_back(VIEW_WINDOW_TESTS);
    argv.push_back("--gtest_filter=SaverView.FramesAfterTheHostVanishedDoNoHarm");
    ExpectClean(RunProgram(argv, "", VALGRIND_TIMEOUT_MS), "vanished-host");
}

}  // namespace
