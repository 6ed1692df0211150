// The X server goes away under the saver: while it draws, and at each
// request of its start-up in turn. It ends with 1 and one line, never by a
// signal.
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
// The X server goes away while the saver draws. Full screen with the
// server killed is covered with the other full-screen tests.

struct ServerLoss {
    const char* name;
    bool fullScreen;
    const HostedMode* mode;
    int signal;  // SIGKILL: the server dies; SIGTERM: it shuts down and drops its clients
    bool hostUnmapped;  // the saver sleeps with no timeout when the loss comes
};

const ServerLoss SERVER_LOSSES[] = {
    {"PreviewServerKilled", false, &PREVIEW_HOST, SIGKILL, false},
    {"PreviewServerShutDown", false, &PREVIEW_HOST, SIGTERM, false},
    {"DaemonWindowServerKilled", false, &WINDOW_ID_HOST, SIGKILL, false},
    {"FullScreenServerShutDown", true, nullptr, SIGTERM, false},
    {"HeldPreviewServerKilled", false, &PREVIEW_HOST, SIGKILL, true},
};

void PrintTo(const ServerLoss& loss, std::ostream* out)
{
    *out << loss.name;
}

class ServerGone : public ::testing::TestWithParam<ServerLoss> {};

TEST_P(ServerGone, EndsPromptlyWithAnErrorAndNoSignal)
{
    const ServerLoss& loss = GetParam();
    // The loss lands after a different number of frames each round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Session s;
        ASSERT_TRUE(Open(&s));
        Window watched = DefaultRootWindow(s.display);
        if (loss.fullScreen) {
            s.StartSaver({"/s"});
        } else {
            watched = CreateHostWindow(s.display, 50, 50, HOST_WIDTH, HOST_HEIGHT);
            StartOn(&s, *loss.mode, watched);
        }
        ASSERT_TRUE(ShowsKnotIn(s.display, watched)) << SaverState(&s, watched);
        for (int frames = 0; frames < round; ++frames)
            ASSERT_TRUE(DrawsOn(s.display, watched));
        if (loss.hostUnmapped) {
            XUnmapWindow(s.display, watched);
            XSync(s.display, False);
            // The news reached the saver: it sleeps with nothing to wake it.
            ASSERT_TRUE(WaitFor([&] { return SleepsWithNoTimeout(s.saver); }, WAIT_MS))
                << SaverState(&s, watched);
        }

        // The host must outlive the server: closing the connection that made
        // it would destroy it first, a normal end. Without its server the
        // connection is only abandoned; closing it would end this test.
        kill(s.server.pid, loss.signal);
        s.display = nullptr;
        ExitResult result = End(&s);
        Close(&s);
        EXPECT_TRUE(result.finished && !result.signalled && result.code != 0) << Describe(result);
    }
}

INSTANTIATE_TEST_SUITE_P(Losses, ServerGone, ::testing::ValuesIn(SERVER_LOSSES),
                         [](const ::testing::TestParamInfo<ServerLoss>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The server goes away at each request of the saver's start-up in turn, from
// the first to its first MapWindow: the display in front of the server drops
// the saver's connection there, as a server that dies at that moment does.
// Every one must end with 1 and the one line.


struct StartUpMode {
    const char* name;
    std::vector<std::string> args;
    bool hosted;  // the host's id follows
};

const StartUpMode LOSS_MODES[] = {
    {"Preview", {"/p"}, true},
    {"FullScreen", {"/s"}, false},
};

void PrintTo(const StartUpMode& mode, std::ostream* out)
{
    *out << mode.name;
}

class ServerGoneAtEachRequest : public ::testing::TestWithParam<StartUpMode> {};

TEST_P(ServerGoneAtEachRequest, EndsWithOneAndTheLine)
{
    const StartUpMode& mode = GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    Window host = CreateHostWindow(s.display, 20, 20, HOST_WIDTH, HOST_HEIGHT);
    std::vector<std::string> argv = {WirloPath()};
    argv.insert(argv.end(), mode.args.begin(), mode.args.end());
    if (mode.hosted)
        argv.push_back(std::to_string(host));

    // How many requests the start-up takes, counted on an undisturbed run.
    int requests = 0;
    XProxyRule count;
    count.matches = [&requests](const XRequest& r) {
        ++requests;
        return r.major == X_MapWindow || r.major == X_MapSubwindows;
    };
    count.act = [] {};
    XProxy counter;
    ASSERT_TRUE(StartXProxy(s.server.name, count, &counter));
    s.saver = SpawnProgram(argv, counter.name);
    ASSERT_TRUE(WaitFor([&] { return counter.acted.load(); }, WAIT_MS)) << SaverState(&s, host);
    KillProgram(s.saver);
    s.saver = 0;
    StopXProxy(&counter);
    ASSERT_GT(requests, 10);

    std::string mesaCrashes;
    for (int n = 1; n <= requests; ++n) {
        SCOPED_TRACE("connection lost at request " + std::to_string(n));
        int seen = 0;
        bool shmLook = false;
        XProxyRule rule;
        rule.nth = n;
        rule.dropConnection = true;
        rule.matches = [&seen, &shmLook, n](const XRequest& r) {
            if (++seen == n)
                shmLook = AsksForExtension(r, "MIT-SHM");
            return true;
        };
        XProxy proxy;
        ASSERT_TRUE(StartXProxy(s.server.name, rule, &proxy));
        ProgramOutput output;
        ExitResult result = RunProgramCapturing(argv, proxy.name, WAIT_MS, &output);
        StopXProxy(&proxy);
        ASSERT_TRUE(proxy.acted);
        // Mesa's software rasteriser asks through xcb once its driver is
        // loaded (the tens of ms of the first glXGetConfig), and reads the
        // answer without looking whether there is one: a crash no caller can
        // prevent. A Mesa that looks passes here.
        if (shmLook && result.finished && result.signalled && result.code == SIGSEGV) {
            mesaCrashes += " " + std::to_string(n);
            continue;
        }
        EXPECT_TRUE(result.finished && !result.signalled && result.code == 1) << Describe(result);
        EXPECT_EQ(output.err, "wirlo: lost the connection to the X server\n");
    }
    if (!mesaCrashes.empty())
        GTEST_SKIP() << "everything else held; at request" << mesaCrashes
                     << " (its look for MIT-SHM) this Mesa's libGLX dereferences the empty "
                        "reply (check_xshm, under glXGetConfig): only Mesa can mend that, "
                        "see docs/mesa.md";
}

INSTANTIATE_TEST_SUITE_P(Modes, ServerGoneAtEachRequest, ::testing::ValuesIn(LOSS_MODES),
                         [](const ::testing::TestParamInfo<StartUpMode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
