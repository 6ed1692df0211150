// build/wirlo /s on a Wayland desktop through its X server: sway, headless,
// and its XWayland, with the user's keys and pointer through sway's seat.
#include "tests/support/x_fixture.h"

#include "tests/support/sway_session.h"

#include <functional>

namespace {

constexpr int START_X = 500, START_Y = 400;

class XWaylandFullScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"sway", "Xwayland", "grim", "wtype", "xhost"})
            if (!OnPath(program))
                GTEST_SKIP() << program << " is not installed (tools/install-deps.sh test)";
        ASSERT_TRUE(sway.Open()) << sway.Log();
        wirlo = sway.Share(WirloPath());
        ASSERT_FALSE(wirlo.empty());
        ASSERT_FALSE(sway.XDisplay().empty()) << "XWayland never came up: " << sway.Log();
        ASSERT_TRUE(sway.SetCursor(START_X, START_Y));
    }

    bool ShowsKnotNow()
    {
        Picture picture;
        return sway.Screenshot(&picture) && ShowsKnot(picture);
    }

    void StartFullScreen()
    {
        saver = sway.Start({wirlo, "/s"}, {}, true);
        ExitResult ended{};
        bool shown = WaitFor(
            [&] {
                ended = WaitExit(saver, 0);
                return ended.finished || ShowsKnotNow();
            },
            START_TIMEOUT_MS);
        ASSERT_FALSE(ended.finished) << "ended with status " << ended.code
                                     << " before the knot showed: " << sway.Output(saver).err;
        ASSERT_TRUE(shown) << "no knot on the output; the saver said: " << sway.Output(saver).err;
    }

    // The output changes twice: the saver has drawn a frame after reading
    // the input sent before this call. False at once if the saver has ended.
    bool WaitForTwoNewFrames()
    {
        Picture last;
        if (!sway.Screenshot(&last))
            return false;
        for (int change = 0; change < 2; ++change) {
            Picture now;
            bool ended = false;
            if (!WaitFor(
                    [&] {
                        ended = WaitExit(saver, 0).finished;
                        return ended || (sway.Screenshot(&now) && CountDifferent(last, now) > 0);
                    },
                    START_TIMEOUT_MS) ||
                ended)
                return false;
            last = now;
        }
        return true;
    }

    void ExpectEndsCleanly(int timeoutMs)
    {
        ExitResult result = WaitExit(saver, timeoutMs);
        ASSERT_TRUE(result.finished) << "still running after " << timeoutMs << " ms";
        EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
        EXPECT_EQ(result.code, 0) << sway.Output(saver).err;
    }

    SwaySession sway;
    std::string wirlo;
    pid_t saver = 0;
};

// The compositor's window manager puts the X focus back where the compositor
// has it, a moment after the saver takes it: that is no other client's doing.
TEST_F(XWaylandFullScreen, StaysUntilAKey)
{
    StartFullScreen();
    ExitResult early = WaitExit(saver, 3000);
    ASSERT_FALSE(early.finished) << "ended by itself with status " << early.code << ": "
                                 << sway.Output(saver).err;
    EXPECT_TRUE(ShowsKnotNow());
    ASSERT_TRUE(sway.TypeKey("a"));
    // A user expects the desktop back within a second.
    ExpectEndsCleanly(1000);
}

struct InputCase {
    const char* name;
    // XWayland knows where the pointer is only once it has come over one of
    // its windows: a pointer case first brings it over the saver.
    bool pointer;
    std::function<bool(SwaySession&)> act;
    bool ends;
};

const InputCase INPUT_CASES[] = {
    {"ModifierKey", false, [](SwaySession& s) { return s.TypeKey("Shift_L"); }, true},
    {"LeftButton", true, [](SwaySession& s) { return s.ClickButton("button1"); }, true},
    {"RightButton", true, [](SwaySession& s) { return s.ClickButton("button3"); }, true},
    {"FourPixelMove", true, [](SwaySession& s) { return s.MoveCursor(-2, 2); }, false},
    {"FivePixelMove", true, [](SwaySession& s) { return s.MoveCursor(3, -2); }, true},
};

void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

class XWaylandFullScreenInput : public XWaylandFullScreen,
                                public ::testing::WithParamInterface<InputCase> {};

TEST_P(XWaylandFullScreenInput, EndsOnlyOnUserInput)
{
    StartFullScreen();
    if (GetParam().pointer) {
        // One pixel: where the pointer is first seen is where it started.
        ASSERT_TRUE(sway.MoveCursor(1, 0));
    }
    ASSERT_TRUE(WaitForTwoNewFrames()) << "ended before the input: " << sway.Output(saver).err;
    ASSERT_TRUE(GetParam().act(sway));
    if (GetParam().ends) {
        ExpectEndsCleanly(1000);
        return;
    }
    ASSERT_TRUE(WaitForTwoNewFrames()) << "ended on " << GetParam().name;
    ASSERT_TRUE(sway.TypeKey("a"));
    ExpectEndsCleanly(1000);
}

INSTANTIATE_TEST_SUITE_P(Cases, XWaylandFullScreenInput, ::testing::ValuesIn(INPUT_CASES),
                         [](const ::testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
