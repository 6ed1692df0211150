// build/wirlo where OpenGL cannot be had: a server without GLX, and a GL
// library that asks a server which refuses it for an indirect context. In
// every mode that draws, the saver ends by itself with 255 after exactly one
// line on stderr saying what was missing, as a daemon needs to show its own
// message in its place.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_fixture.h"
#include "tests/support/x_tree.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320, HEIGHT = 240;
constexpr int RUN_TIMEOUT_MS = 30000;
// Stands for a host window, made on the test's own connection.
const char* const HOST = "host";

struct GlFailure {
    const char* name;
    std::vector<std::string> serverArgs;
    std::vector<std::string> env;
    std::vector<std::string> args;
    const char* says;
};

const std::vector<std::string> NO_GLX = {"-extension", "GLX"};
// Mesa asks for an indirect context, which Xvfb refuses unless run with +iglx.
const std::vector<std::string> INDIRECT = {"LIBGL_ALWAYS_INDIRECT=1"};
const char* const NO_GLX_LINE = "wirlo: the X server has no OpenGL (GLX) extension";
const char* const NO_CONTEXT_LINE = "wirlo: no OpenGL context: the X server answered BadValue";

const GlFailure GL_FAILURES[] = {
    {"NoGlxFullScreen", NO_GLX, {}, {"/s"}, NO_GLX_LINE},
    {"NoGlxPreview", NO_GLX, {}, {"/p", HOST}, NO_GLX_LINE},
    {"NoGlxDaemonRoot", NO_GLX, {}, {"-root"}, NO_GLX_LINE},
    {"NoContextFullScreen", {}, INDIRECT, {"/s"}, NO_CONTEXT_LINE},
    {"NoContextPreview", {}, INDIRECT, {"/p", HOST}, NO_CONTEXT_LINE},
    {"NoContextDaemonWindow", {}, INDIRECT, {"-window-id", HOST}, NO_CONTEXT_LINE},
    {"NoContextOwnWindow", {}, INDIRECT, {"-window"}, NO_CONTEXT_LINE},
};

void PrintTo(const GlFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class GlUnavailable : public XSessionTest, public ::testing::WithParamInterface<GlFailure> {
protected:
    void SetUp() override { ASSERT_TRUE(Open(WIDTH, HEIGHT, GetParam().serverArgs)); }

};

TEST_P(GlUnavailable, EndsWithMinusOneAfterOneLineSayingWhatIsMissing)
{
    const GlFailure& failure = GetParam();
    std::vector<std::string> argv = {WirloPath()};
    Window host = 0;
    for (const std::string& arg : failure.args) {
        if (arg != HOST) {
            argv.push_back(arg);
            continue;
        }
        // The saver's own switches take the handle in decimal, a hack's
        // options in hex.
        host = CreateHostWindow(display, 0, 0, WIDTH, HEIGHT);
        char id[32];
        std::snprintf(id, sizeof id, argv.back()[0] == '/' ? "%lu" : "0x%lx",
                      (unsigned long)host);
        argv.push_back(id);
    }

    ProgramOutput output;
    ExitResult result =
        RunProgramCapturing(argv, server.name, RUN_TIMEOUT_MS, &output, failure.env);
    ASSERT_TRUE(result.finished) << "still running";
    EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
    EXPECT_EQ(result.code, 255);
    EXPECT_EQ(output.err.rfind(failure.says, 0), 0u) << output.err;
    EXPECT_EQ(std::count(output.err.begin(), output.err.end(), '\n'), 1) << output.err;
    EXPECT_EQ(output.err.back(), '\n') << output.err;
    if (host) {
        // The server still answers, and the host is as the saver found it.
        EXPECT_EQ(ChildCount(display, host), 0) << "windows left in the host (-1: no host)";
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, GlUnavailable, ::testing::ValuesIn(GL_FAILURES),
                         [](const ::testing::TestParamInfo<GlFailure>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
