// build/wirlo with screen-saver command lines it cannot use: each ends at
// once with -1 (status 255) and never puts a window on the screen. Handles
// that are no usable window, in either command line, are in the hack line's
// table (tests/daemon/hack_line_test.cpp).
#include "tests/support/saver_session.h"

namespace {

struct BadLine {
    const char* name;
    std::vector<std::string> args;
};

const BadLine BAD_LINES[] = {
    {"UnknownLetter", {"/x"}},
    {"PreviewWithoutHandle", {"/p"}},
    {"PreviewOfZero", {"/p", "0"}},
    {"HandleBeyond32Bits", {"/p", "4294967297"}},
    {"HandleNotANumber", {"/p", "abc"}},
    {"HandleWithTrailingJunk", {"/l", "12x"}},
    {"VeryLongArgument", {"/p", std::string(100000, '9')}},
    {"VeryLongWord", {std::string(100000, 'q')}},
    {"PasswordIsNotForThisSystem", {"/a"}},
};

void PrintTo(const BadLine& line, std::ostream* out)
{
    *out << line.name;
}

class BadCommandLine : public SaverSession, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadCommandLine, EndsWithMinusOneAndShowsNoWindow)
{
    const std::vector<std::string>& args = GetParam().args;
    // Every window the saver could make starts as a child of the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    StartSaver(args);
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished) << "still running";
    EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
    EXPECT_EQ(result.code, 255);

    XSync(display, False);
    int created = 0;
    XEvent event;
    while (XCheckTypedEvent(display, CreateNotify, &event))
        ++created;
    EXPECT_EQ(created, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, BadCommandLine, ::testing::ValuesIn(BAD_LINES),
                         [](const ::testing::TestParamInfo<BadLine>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
