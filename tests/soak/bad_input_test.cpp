// build/wirlo against things going wrong around it: the X server going away,
// also at each request of the start-up, the preview host vanishing while the
// saver starts up or draws, a host resized over and over down to a single
// pixel, and a host flooded with structure changes. Whatever happens, it must
// end by itself within a bound, never by a signal, and with 0 where the end
// is a normal one. Then standard descriptors closed at the start, and an X
// server that stops answering while SIGTERM comes.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_fixture.h"
#include "tests/support/x_proxy.h"
#include "tests/support/x_tree.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {


constexpr int WAIT_MS = 30000;  // generous: a loaded two-core machine gets there
constexpr int HOST_WIDTH = 320, HOST_HEIGHT = 240;

// A private server with the test's own connection, and the saver on it,
// ended when the session goes out of scope, also after a failed assertion.
using Session = XSession;

bool Open(Session* s)
{
    return s->Open(1024, 768);
}

void Close(Session* s)
{
    s->Close();
}

// The saver's end, which must come by itself: an unfinished one is killed.
ExitResult End(Session* s)
{
    ExitResult result = s->WaitSaverExit(WAIT_MS);
    if (!result.finished)
        s->KillSaver();
    return result;
}

std::string Describe(const ExitResult& r)
{
    if (!r.finished)
        return "hung";
    return r.signalled ? "killed by signal " + std::to_string(r.code)
                       : "exit " + std::to_string(r.code);
}

// For a failure message: whether the saver is still there, and how it ended.
std::string SaverState(Session* s, Window window)
{
    if (s->saver <= 0 && !s->ended.finished)
        return "no saver started";
    if (s->SaverRunning())
        return "the saver is still running; " + s->Describe(window);
    return "the saver ended: " + Describe(s->ended);
}

bool ShowsKnotIn(Display* display, Window window)
{
    return WaitFor(
        [&] {
            Picture picture;
            return ReadWindow(display, window, &picture) && ShowsKnot(picture);
        },
        WAIT_MS);
}

// The picture in window changes: the saver is alive and drawing.
bool DrawsOn(Display* display, Window window)
{
    Picture before, now;
    return ReadWindow(display, window, &before) &&
           WaitFor([&] { return ReadWindow(display, window, &now) && CountDifferent(now, before) > 0; },
                   WAIT_MS);
}

// How the saver is started on a host window.
struct HostMode {
    const char* name;
    std::vector<std::string> args;  // the host's id follows
};

const HostMode PREVIEW = {"preview", {"/p"}};
const HostMode DAEMON_WINDOW = {"daemon window", {"-window-id"}};

pid_t StartOn(Session* s, const HostMode& mode, Window host)
{
    std::vector<std::string> args = mode.args;
    args.push_back(std::to_string(host));
    return s->StartSaver(args);
}

// ---------------------------------------------------------------------------
// The X server goes away while the saver draws. Full screen with the
// server killed is covered with the other full-screen tests.

struct ServerLoss {
    const char* name;
    bool fullScreen;
    const HostMode* mode;
    int signal;  // SIGKILL: the server dies; SIGTERM: it shuts down and drops its clients
    bool hostUnmapped;  // the saver sleeps with no timeout when the loss comes
};

const ServerLoss SERVER_LOSSES[] = {
    {"PreviewServerKilled", false, &PREVIEW, SIGKILL, false},
    {"PreviewServerShutDown", false, &PREVIEW, SIGTERM, false},
    {"DaemonWindowServerKilled", false, &DAEMON_WINDOW, SIGKILL, false},
    {"FullScreenServerShutDown", true, nullptr, SIGTERM, false},
    {"HeldPreviewServerKilled", false, &PREVIEW, SIGKILL, true},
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

// Requests of the core protocol and of GLX, by their opcodes.
constexpr int X_CREATE_WINDOW = 1, X_GET_WINDOW_ATTRIBUTES = 3, X_MAP_WINDOW = 8;
constexpr int X_MAP_SUBWINDOWS = 9, X_QUERY_EXTENSION = 98;
constexpr int X_GLX_CREATE_CONTEXT = 3;

bool AsksForExtension(const XRequest& r, const std::string& name)
{
    if (r.major != X_QUERY_EXTENSION || r.size < 8 + name.size())
        return false;
    size_t length = r.bigEndian ? (size_t)(r.bytes[4] << 8 | r.bytes[5])
                                : (size_t)(r.bytes[5] << 8 | r.bytes[4]);
    return length == name.size() && name.compare(0, length, (const char*)r.bytes + 8, length) == 0;
}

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
        return r.major == X_MAP_WINDOW || r.major == X_MAP_SUBWINDOWS;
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
                        "see the README";
}

INSTANTIATE_TEST_SUITE_P(Modes, ServerGoneAtEachRequest, ::testing::ValuesIn(LOSS_MODES),
                         [](const ::testing::TestParamInfo<StartUpMode>& info) {
                             return std::string(info.param.name);
                         });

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

        StartOn(&s, PREVIEW, host);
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

struct HostedMode {
    const char* name;
    std::vector<std::string> args;  // the host's id follows, unless it is in the environment
    bool idInEnvironment;           // $XSCREENSAVER_WINDOW
};

const HostedMode HOSTED_MODES[] = {
    {"Preview", {"/p"}, false},
    {"WindowId", {"-window-id"}, false},
    {"RootInDaemonWindow", {"-root"}, true},
};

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
        // The first look at the host is the id check, the second the library's own.
        *nth = 2;
        return [host](const XRequest& r) {
            return r.major == X_GET_WINDOW_ATTRIBUTES && r.Card32(4) == host;
        };
    case FIRST_GLX_REQUEST:
        return [glx](const XRequest& r) { return r.major == glx; };
    case OWN_WINDOW_MADE:
        return [host](const XRequest& r) { return r.major == X_CREATE_WINDOW && r.Card32(8) == host; };
    case GL_CONTEXT_MADE:
        return [glx](const XRequest& r) { return r.major == glx && r.minor == X_GLX_CREATE_CONTEXT; };
    case FIRST_MAP:
        return [](const XRequest& r) { return r.major == X_MAP_WINDOW; };
    }
    return nullptr;
}

void PrintTo(const HostedMode& mode, std::ostream* out)
{
    *out << mode.name;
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
    std::vector<std::string> argv = {WirloPath()};
    argv.insert(argv.end(), mode.args.begin(), mode.args.end());
    std::vector<std::string> env;
    if (mode.idInEnvironment)
        env.push_back("XSCREENSAVER_WINDOW=" + std::to_string(host));
    else
        argv.push_back(std::to_string(host));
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

// ---------------------------------------------------------------------------
// Another client floods the host with structure changes at full speed for
// five seconds: reparenting it between two windows, or unmapping and mapping
// it. The saver must keep up: a SIGTERM in the flood ends it as at any other
// time; once the flood is over it draws again when seen; and a host
// destroyed right after it ends the preview at once, not after working
// through a backlog.

enum Storm { REPARENT_STORM, MAP_STORM };
enum AfterStorm { SIGTERM_IN_STORM, DRAWS_AGAIN, HOST_DESTROYED_AT_ONCE };

struct FloodCase {
    const char* name;
    Storm storm;
    AfterStorm after;
};

const FloodCase FLOOD_CASES[] = {
    {"ReparentWithSigterm", REPARENT_STORM, SIGTERM_IN_STORM},
    {"ReparentThenDraws", REPARENT_STORM, DRAWS_AGAIN},
    {"ReparentThenHostGone", REPARENT_STORM, HOST_DESTROYED_AT_ONCE},
    {"MapUnmapWithSigterm", MAP_STORM, SIGTERM_IN_STORM},
    {"MapUnmapThenDraws", MAP_STORM, DRAWS_AGAIN},
    {"MapUnmapThenHostGone", MAP_STORM, HOST_DESTROYED_AT_ONCE},
};
constexpr int STORM_MS = 5000;
constexpr int SIGTERM_AT_MS = 1000;
// About a second, with room for a loaded machine; the suite prints the time.
constexpr int PROMPT_MS = 4000;

void PrintTo(const FloodCase& c, std::ostream* out)
{
    *out << c.name;
}

long MsSince(std::chrono::steady_clock::time_point start)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

// Ends where it began: the host mapped in its first parent. during is
// called every few requests with the time the storm has lasted.
int RunStorm(Display* owner, Window host, Window first, Window second, Storm storm,
             const std::function<void(long)>& during)
{
    auto start = std::chrono::steady_clock::now();
    int requests = 0;
    for (long elapsed = 0; elapsed < STORM_MS; ++requests) {
        if (storm == REPARENT_STORM)
            XReparentWindow(owner, host, requests % 2 ? first : second, 10, 10);
        else if (requests % 2)
            XMapWindow(owner, host);
        else
            XUnmapWindow(owner, host);
        if (requests % 64 == 0) {
            XFlush(owner);
            elapsed = MsSince(start);
            during(elapsed);
        }
    }
    XReparentWindow(owner, host, first, 10, 10);
    XMapWindow(owner, host);
    XSync(owner, False);
    return requests;
}

class HostFloods : public ::testing::TestWithParam<FloodCase> {};

TEST_P(HostFloods, AndTheSaverKeepsUp)
{
    const FloodCase& c = GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    Display* owner = XOpenDisplay(s.server.name.c_str());
    ASSERT_NE(owner, nullptr);
    Window first = CreateHostWindow(owner, 0, 0, HOST_WIDTH + 20, HOST_HEIGHT + 20);
    Window second = CreateHostWindow(owner, 400, 0, HOST_WIDTH + 20, HOST_HEIGHT + 20);
    Window host = XCreateSimpleWindow(owner, first, 10, 10, HOST_WIDTH, HOST_HEIGHT, 0, 0, 0);
    XMapWindow(owner, host);
    XSync(owner, False);
    StartOn(&s, PREVIEW, host);
    ASSERT_TRUE(ShowsKnotIn(s.display, host)) << SaverState(&s, host);

    // The signal comes a second into the storm, which goes on regardless.
    bool sent = false;
    long termMs = -1;
    ExitResult result = {false, false, 0};
    auto sentAt = std::chrono::steady_clock::now();
    int requests = RunStorm(owner, host, first, second, c.storm, [&](long elapsed) {
        if (c.after != SIGTERM_IN_STORM || result.finished || elapsed < SIGTERM_AT_MS)
            return;
        if (!sent) {
            kill(s.saver, SIGTERM);
            sent = true;
            sentAt = std::chrono::steady_clock::now();
        } else if ((result = WaitExit(s.saver, 0)).finished) {
            termMs = MsSince(sentAt);
            s.saver = 0;
        }
    });
    std::printf("%s: %d requests in %d ms\n", c.name, requests, STORM_MS);
    if (c.after == SIGTERM_IN_STORM) {
        XCloseDisplay(owner);
        std::printf("%s: %ld ms from SIGTERM to the saver's end\n", c.name, termMs);
        EXPECT_TRUE(termMs >= 0 && termMs <= PROMPT_MS)
            << "not ended by the end of the storm, " << STORM_MS - SIGTERM_AT_MS
            << " ms after the signal";
        EXPECT_TRUE(result.finished && result.signalled && result.code == SIGTERM)
            << Describe(result);
        return;
    }
    if (c.after == DRAWS_AGAIN) {
        // Seen again, it draws again, and soon: frames held for an unmapped
        // host must not stay held, nor wait behind the flood.
        Picture before, now;
        ASSERT_TRUE(ReadWindow(s.display, host, &before));
        EXPECT_TRUE(WaitFor(
            [&] {
                return ReadWindow(s.display, host, &now) && ShowsKnot(now) &&
                       CountDifferent(now, before) > 0;
            },
            PROMPT_MS))
            << SaverState(&s, host);
    }
    XDestroyWindow(owner, host);
    XSync(owner, False);
    auto destroyed = std::chrono::steady_clock::now();
    result = WaitExit(s.saver, c.after == DRAWS_AGAIN ? WAIT_MS : PROMPT_MS);
    long endMs = MsSince(destroyed);
    if (result.finished)
        s.saver = 0;
    XCloseDisplay(owner);
    std::printf("%s: %ld ms from the host's end to the saver's\n", c.name, endMs);
    EXPECT_TRUE(result.finished && !result.signalled && result.code == 0)
        << Describe(result) << " " << endMs << " ms after its host was destroyed";
}

INSTANTIATE_TEST_SUITE_P(Storms, HostFloods, ::testing::ValuesIn(FLOOD_CASES),
                         [](const ::testing::TestParamInfo<FloodCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The host is resized again and again without pause, through sizes down to
// one pixel (X has no smaller window). A preview keeps the size it was
// given; a daemon's window is followed. Either way the saver goes on drawing
// and ends normally with its host.

struct Size {
    unsigned width, height;
};

const Size STORM[] = {
    {1, 1}, {640, 480}, {1, 240}, {320, 1}, {2, 2}, {1000, 700}, {3, 500}, {500, 3}, {1, 1}, {77, 33},
};
constexpr int STORM_ROUNDS = 20;

void PrintTo(const HostMode* mode, std::ostream* out)
{
    *out << mode->name;
}

class HostResized : public ::testing::TestWithParam<const HostMode*> {};

TEST_P(HostResized, ManyTimesDownToOnePixelAndTheSaverCarriesOn)
{
    const HostMode& mode = *GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    Window host = CreateHostWindow(s.display, 0, 0, HOST_WIDTH, HOST_HEIGHT);
    StartOn(&s, mode, host);
    ASSERT_TRUE(ShowsKnotIn(s.display, host)) << SaverState(&s, host);

    for (int round = 0; round < STORM_ROUNDS; ++round)
        for (const Size& size : STORM) {
            XResizeWindow(s.display, host, size.width, size.height);
            XFlush(s.display);
        }
    // And once more at each tiny size, long enough for a frame to be drawn.
    for (const Size& size : {Size{1, 1}, Size{1, 200}, Size{200, 1}}) {
        XResizeWindow(s.display, host, size.width, size.height);
        XSync(s.display, False);
        XResizeWindow(s.display, host, 300, 200);
        XSync(s.display, False);
        ASSERT_TRUE(DrawsOn(s.display, host)) << size.width << "x" << size.height;
    }
    ASSERT_TRUE(ShowsKnotIn(s.display, host)) << SaverState(&s, host);
    EXPECT_FALSE(WaitExit(s.saver, 0).finished) << "ended while its host still exists";

    XDestroyWindow(s.display, host);
    XSync(s.display, False);
    ExitResult result = End(&s);
    EXPECT_TRUE(result.finished && !result.signalled && result.code == 0) << Describe(result);
    Close(&s);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostResized, ::testing::Values(&PREVIEW, &DAEMON_WINDOW),
                         [](const ::testing::TestParamInfo<const HostMode*>& info) {
                             return std::string(info.param == &PREVIEW ? "Preview" : "DaemonWindow");
                         });

}  // namespace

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

// ---------------------------------------------------------------------------
// A caught signal ends the saver within about a second, by that signal,
// whatever the X server does meanwhile: a display that accepts the
// connection and never answers, a stopped server, a server grabbed by
// another client, and another client's input grab while /s starts. What
// was the saver's goes with its connection.

enum Hostility { SILENT_SOCKET, SERVER_STOPPED, SERVER_GRABBED, INPUT_GRABBED };

struct HostileServer {
    const char* name;
    Hostility hostility;
    int signal;
};

const HostileServer HOSTILE_SERVERS[] = {
    {"NeverAnswers", SILENT_SOCKET, SIGTERM},
    {"Stopped", SERVER_STOPPED, SIGTERM},
    {"Grabbed", SERVER_GRABBED, SIGTERM},
    {"GrabbedInterrupted", SERVER_GRABBED, SIGINT},
    {"InputGrabbedByAnother", INPUT_GRABBED, SIGTERM},
};

// Generous: the saver itself gives its release one second.
constexpr int SIGNAL_END_BOUND_MS = 3000;

void PrintTo(const HostileServer& hostile, std::ostream* out)
{
    *out << hostile.name;
}

// A TCP display that accepts connections and never says a word, on the
// first free 127.0.0.1:6000+N; -1 if none could be had.
int ListenAsSilentDisplay(int* number)
{
    for (int n = 100; n < 400; ++n) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons((uint16_t)(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, (sockaddr*)&address, sizeof address) == 0 && listen(fd, 4) == 0) {
            *number = n;
            return fd;
        }
        close(fd);
    }
    return -1;
}

class SignalWhileServerSilent : public ::testing::TestWithParam<HostileServer> {};

TEST_P(SignalWhileServerSilent, EndsWithinASecondByThatSignal)
{
    const HostileServer& hostile = GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    Window root = DefaultRootWindow(s.display);
    const int clientsBefore = CountClients(s.display);
    int listener = -1, accepted = -1;
    if (hostile.hostility == SILENT_SOCKET) {
        int number = 0;
        listener = ListenAsSilentDisplay(&number);
        ASSERT_GE(listener, 0);
        s.saver = SpawnProgram({WirloPath(), "/s"}, "127.0.0.1:" + std::to_string(number));
        ASSERT_TRUE(WaitFor([&] { return (accepted = accept(listener, nullptr, nullptr)) >= 0; },
                            WAIT_MS))
            << SaverState(&s, root);
    } else if (hostile.hostility == INPUT_GRABBED) {
        ASSERT_EQ(XGrabKeyboard(s.display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
                  GrabSuccess);
        XSync(s.display, False);
        s.StartSaver({"/s"});
        ASSERT_TRUE(WaitFor([&] { return FindWindowByName(s.display, "Screen Saver") != 0; },
                            WAIT_MS))
            << SaverState(&s, root);
    } else {
        s.StartSaver({"/s"});
        ASSERT_TRUE(ShowsKnotIn(s.display, root)) << SaverState(&s, root);
        if (hostile.hostility == SERVER_STOPPED) {
            kill(s.server.pid, SIGSTOP);
        } else {
            // Our own connection holds the grab, so that it can still talk.
            XGrabServer(s.display);
            XSync(s.display, False);
        }
    }

    auto sent = std::chrono::steady_clock::now();
    kill(s.saver, hostile.signal);
    ExitResult result = End(&s);
    auto endMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - sent)
                     .count();
    RecordProperty("end_ms", (int)endMs);
    EXPECT_TRUE(result.finished && result.signalled && result.code == hostile.signal)
        << Describe(result);
    EXPECT_LE(endMs, SIGNAL_END_BOUND_MS);

    if (accepted >= 0)
        close(accepted);
    if (listener >= 0)
        close(listener);
    if (hostile.hostility == SERVER_STOPPED)
        kill(s.server.pid, SIGCONT);
    if (hostile.hostility == SERVER_GRABBED)
        XUngrabServer(s.display);
    if (hostile.hostility == INPUT_GRABBED)
        XUngrabKeyboard(s.display, CurrentTime);
    // Whatever the saver could not release, the server has, with its connection.
    EXPECT_TRUE(WaitFor([&] { return FindWindowByName(s.display, "Screen Saver") == 0; }, WAIT_MS));
    EXPECT_TRUE(WaitFor([&] { return CountClients(s.display) == clientsBefore; }, WAIT_MS));
    EXPECT_EQ(XGrabKeyboard(s.display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
}

INSTANTIATE_TEST_SUITE_P(Servers, SignalWhileServerSilent, ::testing::ValuesIn(HOSTILE_SERVERS),
                         [](const ::testing::TestParamInfo<HostileServer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
