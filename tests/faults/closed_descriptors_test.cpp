// The saver started with standard descriptors closed, and with Mesa
// writing to stderr while GL is set up.
#include "tests/support/bad_input.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A parent may start the saver with any of its standard descriptors closed,
// and Mesa writes diagnostics to stderr while GL is set up (LIBGL_DEBUG).
// Neither may change what the saver does: it draws until its real end and
// ends with that end's status.

struct ClosedStreams {
    const char* name;
    const char* redirections;  // as sh's exec takes them
};

const ClosedStreams CLOSED_STREAMS[] = {
    {"Stdin", "<&-"},
    {"Stdout", ">&-"},
    {"Stderr", "2>&-"},
    {"StdinAndStderr", "<&- 2>&-"},
    {"AllThree", "<&- >&- 2>&-"},
};

enum RealEnd { BY_KEY, BY_HOST_GONE, BY_SIGTERM };

struct RunMode {
    const char* name;
    std::vector<std::string> args;  // a host's id follows where hosted
    bool hosted;
    RealEnd end;
};

const RunMode RUN_MODES[] = {
    {"FullScreen", {"/s"}, false, BY_KEY},
    {"Preview", {"/p"}, true, BY_HOST_GONE},
    {"Root", {"-root"}, false, BY_SIGTERM},
};

void PrintTo(const ClosedStreams& closed, std::ostream* out)
{
    *out << closed.name;
}

void PrintTo(const RunMode& mode, std::ostream* out)
{
    *out << mode.name;
}

class ClosedDescriptors
    : public ::testing::TestWithParam<std::tuple<ClosedStreams, RunMode>> {};

TEST_P(ClosedDescriptors, DrawUntilTheRealEndAndEndWithItsStatus)
{
    const ClosedStreams& closed = std::get<0>(GetParam());
    const RunMode& mode = std::get<1>(GetParam());
    Session s;
    ASSERT_TRUE(Open(&s));
    Window watched = DefaultRootWindow(s.display);
    std::vector<std::string> argv = {"/bin/sh", "-c", std::string("exec \"$@\" ") + closed.redirections,
                                     "sh", WirloPath()};
    argv.insert(argv.end(), mode.args.begin(), mode.args.end());
    if (mode.hosted) {
        watched = CreateHostWindow(s.display, 50, 50, HOST_WIDTH, HOST_HEIGHT);
        argv.push_back(std::to_string(watched));
    }
    s.saver = SpawnProgram(argv, s.server.name, {"LIBGL_DEBUG=verbose"});

    // Mesa has had its say once the knot shows; frames after that prove the
    // saver took none of it for a signal or for its end.
    ASSERT_TRUE(ShowsKnotIn(s.display, watched)) << SaverState(&s, watched);
    ASSERT_TRUE(DrawsOn(s.display, watched)) << SaverState(&s, watched);
    ASSERT_TRUE(DrawsOn(s.display, watched)) << SaverState(&s, watched);

    switch (mode.end) {
    case BY_KEY:
        PressKey(s.display, "space");
        break;
    case BY_HOST_GONE:
        XDestroyWindow(s.display, watched);
        XSync(s.display, False);
        break;
    case BY_SIGTERM:
        kill(s.saver, SIGTERM);
        break;
    }
    ExitResult result = End(&s);
    if (mode.end == BY_SIGTERM)
        EXPECT_TRUE(result.finished && result.signalled && result.code == SIGTERM)
            << Describe(result);
    else
        EXPECT_TRUE(result.finished && !result.signalled && result.code == 0) << Describe(result);
}

INSTANTIATE_TEST_SUITE_P(
    Closed, ClosedDescriptors,
    ::testing::Combine(::testing::ValuesIn(CLOSED_STREAMS), ::testing::ValuesIn(RUN_MODES)),
    [](const ::testing::TestParamInfo<std::tuple<ClosedStreams, RunMode>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

}  // namespace
