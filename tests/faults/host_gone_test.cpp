// The preview host vanishes while the saver starts: at each step of the
// start, and at chosen requests. The saver ends by itself, with 0 where the
// end is a normal one.
#include "tests/support/bad_input.h"
#include "tests/support/hosted_modes.h"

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
// The preview host vanishes at each step of the saver's start: before it
// can look at the handle (then -1 is right: no valid window), while it puts
// its windows in, and once the knot shows (then the end is a normal one).

enum Moment { AT_ONCE, PREVIEW_WINDOW_IN, VIEW_WINDOW_IN, KNOT_SHOWN };

// And how it vanishes: the settings dialog closing it, its parent going,
// or the dialog's whole process going away with its connection.
enum Vanishing { HOST_DESTROYED, PARENT_DESTROYED, OWNER_DISCONNECTED };

struct StartUpLoss {
    const char* name;
    Moment moment;
    Vanishing vanishing;
};

const StartUpLoss START_UP_LOSSES[] = {
    {"AtOnce", AT_ONCE, HOST_DESTROYED},
    {"OncePreviewWindowIsIn", PREVIEW_WINDOW_IN, HOST_DESTROYED},
    {"OnceViewWindowIsIn", VIEW_WINDOW_IN, HOST_DESTROYED},
    {"ParentDestroyedAtOnce", AT_ONCE, PARENT_DESTROYED},
    {"ParentDestroyedOnceViewIsIn", VIEW_WINDOW_IN, PARENT_DESTROYED},
    {"ParentDestroyedWhileDrawing", KNOT_SHOWN, PARENT_DESTROYED},
    {"OwnerDisconnectedAtOnce", AT_ONCE, OWNER_DISCONNECTED},
    {"OwnerDisconnectedOnceViewIsIn", VIEW_WINDOW_IN, OWNER_DISCONNECTED},
    {"OwnerDisconnectedWhileDrawing", KNOT_SHOWN, OWNER_DISCONNECTED},
};

bool ReachedMoment(Display* display, Window host, Moment moment)
{
    switch (moment) {
    case AT_ONCE:
        return true;
    case PREVIEW_WINDOW_IN:
        return WaitFor([&] { return FirstChild(display, host) != 0; }, WAIT_MS);
    case VIEW_WINDOW_IN:
        return WaitFor(
            [&] {
                Window preview = FirstChild(display, host);
                return preview && FirstChild(display, preview) != 0;
            },
            WAIT_MS);
    case KNOT_SHOWN:
        return ShowsKnotIn(display, host);
    }
    return false;
}

void PrintTo(const StartUpLoss& loss, std::ostream* out)
{
    *out << loss.name;
}

class HostGoneDuringStartUp : public ::testing::TestWithParam<StartUpLoss> {};

TEST_P(HostGoneDuringStartUp, EndsByItselfWithZeroOrMinusOne)
{
    const StartUpLoss& loss = GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The host lives on a connection of its own, as another program's.
        Display* owner = XOpenDisplay(s.server.name.c_str());
        ASSERT_NE(owner, nullptr);
        Window parent = CreateHostWindow(owner, 20, 20, HOST_WIDTH + 20, HOST_HEIGHT + 20);
        Window host = XCreateSimpleWindow(owner, parent, 10, 10, HOST_WIDTH, HOST_HEIGHT, 0, 0, 0);
        XMapWindow(owner, host);
        XSync(owner, False);

        StartOn(&s, PREVIEW_HOST, host);
        ASSERT_TRUE(ReachedMoment(s.display, host, loss.moment));
        switch (loss.vanishing) {
        case HOST_DESTROYED:
            XDestroyWindow(owner, host);
            break;
        case PARENT_DESTROYED:
            XDestroyWindow(owner, parent);
            break;
        case OWNER_DISCONNECTED:
            break;
        }
        XCloseDisplay(owner);

        ExitResult result = End(&s);
        ASSERT_TRUE(result.finished && !result.signalled) << Describe(result);
        if (loss.moment == AT_ONCE)
            EXPECT_TRUE(result.code == 0 || result.code == 255) << Describe(result);
        else
            EXPECT_EQ(result.code, 0) << Describe(result);
    }
    Close(&s);
}

INSTANTIATE_TEST_SUITE_P(Losses, HostGoneDuringStartUp, ::testing::ValuesIn(START_UP_LOSSES),
                         [](const ::testing::TestParamInfo<StartUpLoss>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The host is destroyed at a chosen request of the saver's start-up, by a
// display in front of the server that holds that request until the host is
// gone: before the id is looked at (an unusable id: one line and 255), and
// at every later step (the end a host gone later gives: 0, in silence). In
// every mode in which a host is handed over.

enum StartUpPoint { FIRST_REQUEST, LIBRARY_LOOK, FIRST_GLX_REQUEST, OWN_WINDOW_MADE,
                    GL_CONTEXT_MADE, FIRST_MAP };

struct StartUpPointCase {
    const char* name;
    StartUpPoint point;
};

const StartUpPointCase START_UP_POINTS[] = {
    {"FirstRequest", FIRST_REQUEST},         {"LibraryLook", LIBRARY_LOOK},
    {"FirstGlxRequest", FIRST_GLX_REQUEST},  {"OwnWindowMade", OWN_WINDOW_MADE},
    {"GlContextMade", GL_CONTEXT_MADE},      {"FirstMap", FIRST_MAP},
};

std::function<bool(const XRequest&)> PointMatcher(StartUpPoint point, Window host, int glx,
                                                  int* nth)
{
    *nth = 1;
    switch (point) {
    case FIRST_REQUEST:
        return [](const XRequest&) { return true; };
    case LIBRARY_LOOK:
        // The first look at the host is the id check, the second the watch
        // for its size changes taken at once after it, the third the
        // library's own.
        *nth = 3;
        return [host](const XRequest& r) {
            return r.major == X_GetWindowAttributes && r.Card32(4) == host;
        };
    case FIRST_GLX_REQUEST:
        return [glx](const XRequest& r) { return r.major == glx; };
    case OWN_WINDOW_MADE:
        return [host](const XRequest& r) { return r.major == X_CreateWindow && r.Card32(8) == host; };
    case GL_CONTEXT_MADE:
        return [glx](const XRequest& r) { return r.major == glx && r.minor == X_GLXCreateContext; };
    case FIRST_MAP:
        return [](const XRequest& r) { return r.major == X_MapWindow; };
    }
    return nullptr;
}

void PrintTo(const StartUpPointCase& point, std::ostream* out)
{
    *out << point.name;
}

class HostGoneAtRequest
    : public ::testing::TestWithParam<std::tuple<HostedMode, StartUpPointCase>> {};

TEST_P(HostGoneAtRequest, EndsWithZeroOrOneLineAndMinusOne)
{
    const HostedMode& mode = std::get<0>(GetParam());
    const StartUpPoint point = std::get<1>(GetParam()).point;
    Session s;
    ASSERT_TRUE(Open(&s));
    int glx = ExtensionOpcode(s.server.name, "GLX");
    ASSERT_GT(glx, 0);
    // The host belongs to another client, which the proxy's thread alone uses.
    Display* owner = XOpenDisplay(s.server.name.c_str());
    ASSERT_NE(owner, nullptr);
    Window host = CreateHostWindow(owner, 20, 20, HOST_WIDTH, HOST_HEIGHT);

    XProxyRule rule;
    rule.matches = PointMatcher(point, host, glx, &rule.nth);
    rule.act = [owner, host] {
        XDestroyWindow(owner, host);
        XSync(owner, False);
    };
    XProxy proxy;
    ASSERT_TRUE(StartXProxy(s.server.name, rule, &proxy));
    std::vector<std::string> argv, env;
    HostedLine(mode, WirloPath(), host, &argv, &env);
    ProgramOutput output;
    ExitResult result = RunProgramCapturing(argv, proxy.name, WAIT_MS, &output, env);
    StopXProxy(&proxy);
    XCloseDisplay(owner);

    ASSERT_TRUE(proxy.acted) << "the saver never made the chosen request; " << Describe(result)
                             << ", stderr: " << output.err;
    ASSERT_TRUE(result.finished && !result.signalled) << Describe(result);
    if (point == FIRST_REQUEST) {
        EXPECT_EQ(result.code, 255);
        EXPECT_NE(output.err.find("there is no window with that id\n"), std::string::npos)
            << output.err;
        EXPECT_EQ(std::count(output.err.begin(), output.err.end(), '\n'), 1) << output.err;
    } else {
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(output.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, HostGoneAtRequest,
    ::testing::Combine(::testing::ValuesIn(HOSTED_MODES), ::testing::ValuesIn(START_UP_POINTS)),
    [](const ::testing::TestParamInfo<std::tuple<HostedMode, StartUpPointCase>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

}  // namespace
