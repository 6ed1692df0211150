// wirlo -idle SECONDS, the idle watch, on real compositors: a private
// headless sway (tests/support/sway_session.h), whose idle protocol is
// KDE's on sway 1.7 and ext-idle-notify on later ones, and a headless
// weston, which offers none. The saver it runs is its child, found in
// /proc; sway's tree shows its window.
// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/gnome_session.h"
#include "tests/support/nested_desktop.h"
#include "tests/support/sway_session.h"
#include "tests/support/x_fixture.h"
#include "tests/support/x_session.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int IDLE_SECONDS = 2;
const std::string IDLE_ARG = std::to_string(IDLE_SECONDS);
constexpr int IDLE_MS = IDLE_SECONDS * 1000;
// Long enough for an idle period and the saver's start on a loaded machine.
constexpr int SAVER_TIMEOUT_MS = IDLE_MS + 30000;
// Without its inhibitor the saver would have shown twice over in this time.
constexpr int INHIBITED_MS = 3 * IDLE_MS;

const char* const SAVER_TITLE = "Screen Saver";

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The children of a process, from /proc.
std::vector<pid_t> Children(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    std::ifstream file(path);
    std::vector<pid_t> children;
    pid_t child;
    while (file >> child)
        children.push_back(child);
    return children;
}

// Gone, or only its exit status left for a parent to take.
bool Gone(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return true;
    size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'Z';
}

class Idle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sway.Open(1024, 768, "default_border none\n")) << sway.Log();
        wirlo = sway.Share(WirloPath());
        ASSERT_FALSE(wirlo.empty());
    }

    pid_t StartWatch()
    {
        watch = sway.Start({wirlo, "-idle", IDLE_ARG});
        return watch;
    }

    bool WindowShows(const char* title)
    {
        nlohmann::json tree = sway.QueryJson("get_tree");
        return FindSwayNode(tree, "name", title) != nullptr;
    }

    bool SaverWindowShows() { return WindowShows(SAVER_TITLE); }

    // The watch's saver, once it runs and its window is on the output.
    pid_t WaitForSaver(int timeoutMs = SAVER_TIMEOUT_MS)
    {
        pid_t saver = 0;
        WaitFor(
            [&] {
                std::vector<pid_t> children = Children(watch);
                saver = children.size() == 1 && !Gone(children[0]) ? children[0] : 0;
                return saver && SaverWindowShows();
            },
            timeoutMs);
        return SaverWindowShows() ? saver : 0;
    }

    std::string Said() { return sway.Output(watch).err; }

    SwaySession sway;
    std::string wirlo;
    pid_t watch = 0;
};

TEST_F(Idle, RunsTheSaverAfterEachIdlePeriodUntilAKeyEndsIt)
{
    auto lastInput = Clock::now();
    ASSERT_GT(StartWatch(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("idle period " + std::to_string(round + 1));
        pid_t saver = WaitForSaver();
        ASSERT_GT(saver, 0) << Said();
        EXPECT_GE(MsSince(lastInput), IDLE_MS);
        Picture picture;
        EXPECT_TRUE(WaitFor([&] { return sway.Screenshot(&picture) && ShowsKnot(picture); },
                            START_TIMEOUT_MS));
        lastInput = Clock::now();
        ASSERT_TRUE(sway.TypeKey("a"));
        EXPECT_TRUE(WaitFor([&] { return Gone(saver); }, EXIT_TIMEOUT_MS));
        EXPECT_TRUE(WaitFor([&] { return !SaverWindowShows(); }, EXIT_TIMEOUT_MS));
        ASSERT_FALSE(WaitExit(watch, 0).finished) << Said();
    }
    EXPECT_EQ(Said(), "");
}

// sway holds its idle protocol back while a window's inhibitor is held, and
// the watch runs nothing then; the inhibitor's end lets idle count again.
TEST_F(Idle, RunsNoSaverWhileIdleIsInhibited)
{
    pid_t window = sway.Start({wirlo, "-window"});
    ASSERT_TRUE(WaitFor([&] { return WindowShows("Wirlo"); }, START_TIMEOUT_MS));
    ASSERT_TRUE(sway.Command("[title=\"^Wirlo$\"] inhibit_idle open"));
    ASSERT_GT(StartWatch(), 0);
    EXPECT_FALSE(WaitFor([&] { return !Children(watch).empty(); }, INHIBITED_MS));
    ASSERT_TRUE(sway.Command("[title=\"^Wirlo$\"] kill"));
    ASSERT_TRUE(WaitExit(window, EXIT_TIMEOUT_MS).finished);
    EXPECT_GT(WaitForSaver(), 0) << Said();
}

// A saver that cannot run says why, and the watch ends with its status
// rather than start it again after each idle period.
TEST_F(Idle, ASaverThatFailsEndsTheWatchWithItsStatus)
{
    // libglvnd finds no EGL vendor library: the saver's EGL cannot start.
    watch = sway.Start({wirlo, "-idle", IDLE_ARG}, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent"});
    ExitResult result = WaitExit(watch, SAVER_TIMEOUT_MS);
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.code, 255);
    std::string err = Said();
    EXPECT_EQ(err.rfind("wirlo: EGL cannot be initialized on the Wayland display", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

struct SignalCase {
    const char* name;
    int number;
    bool inOrder;  // the watch ends its saver before it ends itself
};

const SignalCase SIGNAL_CASES[] = {
    {"Sigterm", SIGTERM, true},
    {"Sigint", SIGINT, true},
    // The saver's parent-death signal ends it, after the watch.
    {"Sigkill", SIGKILL, false},
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class IdleSignal : public Idle, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(IdleSignal, EndsTheWatchAndItsSaverAndLeavesNothing)
{
    // A test run as a background job (the Debian 13 stage's) inherits
    // SIGINT ignored, and the watch rightly keeps what its parent ignores:
    // started as from a terminal, it catches it.
    std::signal(SIGINT, SIG_DFL);
    ASSERT_GT(StartWatch(), 0);
    pid_t saver = WaitForSaver();
    ASSERT_GT(saver, 0) << Said();
    ASSERT_EQ(kill(watch, GetParam().number), 0);
    ExitResult result = WaitExit(watch, EXIT_TIMEOUT_MS);
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.code, GetParam().number);
    if (GetParam().inOrder) {
        EXPECT_TRUE(Gone(saver)) << "the watch ended before its saver";
    }
    EXPECT_TRUE(WaitFor([&] { return Gone(saver); }, EXIT_TIMEOUT_MS));
    EXPECT_TRUE(WaitFor([&] { return !SaverWindowShows(); }, EXIT_TIMEOUT_MS));
    EXPECT_EQ(Said(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, IdleSignal, ::testing::ValuesIn(SIGNAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Desktops whose pictures these tests do not read back: that the saver
// runs and presents frames is what shows. A headless GNOME Shell, where
// the idle time is mutter's over the session bus and keys come through its
// remote desktop; KWin in a window on an Xvfb (tests/support/
// nested_desktop.h), whose idle protocols are ext-idle-notify and KDE's
// own, and whose keys are the Xvfb's.
enum Desktop { GNOME, KWIN };

constexpr unsigned XK_A = 0x61;

class IdleOnDesktop : public ::testing::Test {
protected:
    void Open(Desktop which)
    {
        desktop = which;
        if (which == GNOME && !OnPath("gnome-shell"))
            GTEST_SKIP() << "no gnome-shell here (the Debian 13 stage has one)";
        if (which == KWIN && !OnPath("kwin_wayland"))
            GTEST_SKIP() << "no kwin_wayland here";
        if (which == GNOME) {
            ASSERT_TRUE(gnome.Open()) << gnome.Log();
        } else {
            ASSERT_TRUE(kwin.Open(NESTED_KWIN)) << kwin.Log();
        }
        wirlo = Share(WirloPath());
        swapCounter = Share(SWAP_COUNTER_MODULE);
        ASSERT_FALSE(wirlo.empty() || swapCounter.empty());
        // Written by the desktop's user, whoever that is.
        ASSERT_TRUE(OpenSwapCounter(&swaps));
        ASSERT_EQ(chmod(swaps.path.c_str(), 0666), 0);
    }

    void TearDown() override
    {
        gnome.Close();
        kwin.Close();
        CloseSwapCounter(&swaps);
    }

    std::string Share(const std::string& file)
    {
        return desktop == GNOME ? gnome.Share(file) : kwin.Share(file);
    }

    bool TypeKey() { return desktop == GNOME ? gnome.TypeKey(XK_A) : kwin.TypeKey("a"); }

    // The watch, natively, with the frames of the savers it runs counted.
    pid_t StartWatch()
    {
        std::vector<std::string> argv = {wirlo, "-idle", IDLE_ARG};
        std::vector<std::string> env = {"LD_PRELOAD=" + swapCounter,
                                        "WIRLO_SWAP_COUNT=" + swaps.path};
        if (desktop == GNOME) {
            watch = gnome.Start(argv, env);
        } else {
            env.push_back(std::string("WAYLAND_DISPLAY=") + NestedDesktop::WAYLAND_SOCKET);
            watch = kwin.Start(argv, env);
        }
        return watch;
    }

    // The watch's saver, once it runs and has presented frames since now.
    pid_t WaitForSaver(int timeoutMs = SAVER_TIMEOUT_MS)
    {
        uint64_t before = SwapCount(swaps);
        pid_t saver = 0;
        bool drawing = WaitFor(
            [&] {
                std::vector<pid_t> children = Children(watch);
                saver = children.size() == 1 && !Gone(children[0]) ? children[0] : 0;
                return saver && SwapCount(swaps) > before + 2;
            },
            timeoutMs);
        return drawing ? saver : 0;
    }

    std::string Said()
    {
        return desktop == GNOME ? gnome.Output(watch).err : kwin.Output(watch).err;
    }

    std::string Log() { return desktop == GNOME ? gnome.Log() : kwin.Log(); }

    Desktop desktop = GNOME;
    GnomeSession gnome;
    NestedDesktop kwin;
    SwapCounter swaps;
    std::string wirlo, swapCounter;
    pid_t watch = 0;
};

class IdleOnEachDesktop : public IdleOnDesktop, public ::testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override { Open(GetParam()); }
};

TEST_P(IdleOnEachDesktop, RunsTheSaverAfterEachIdlePeriodUntilAKeyEndsIt)
{
    // mutter counts idle time from the last input, before the watch began.
    auto lastInput = Clock::now();
    ASSERT_TRUE(TypeKey()) << Log();
    ASSERT_GT(StartWatch(), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("idle period " + std::to_string(round + 1));
        pid_t saver = WaitForSaver();
        ASSERT_GT(saver, 0) << Said() << Log();
        EXPECT_GE(MsSince(lastInput), IDLE_MS);
        lastInput = Clock::now();
        ASSERT_TRUE(TypeKey()) << Log();
        EXPECT_TRUE(WaitFor([&] { return Gone(saver); }, EXIT_TIMEOUT_MS));
        ASSERT_FALSE(WaitExit(watch, 0).finished) << Said();
    }
    EXPECT_EQ(Said(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, IdleOnEachDesktop, ::testing::Values(GNOME, KWIN),
                         [](const auto& info) {
                             return std::string(info.param == GNOME ? "GnomeShell" : "KWin");
                         });

class IdleOnGnome : public IdleOnDesktop {
protected:
    void SetUp() override { Open(GNOME); }
};

// A video playing holds idle inhibited through GNOME's session manager
// (mutter hands a window's Wayland inhibitor to it too): no saver then,
// and once it lets go, the saver of the idle period it held back.
TEST_F(IdleOnGnome, RunsNoSaverWhileIdleIsInhibited)
{
    if (!gnome.hasSessionManager)
        GTEST_SKIP() << "no GNOME session manager here";
    std::string inhibitor = gnome.Share(SESSION_INHIBITOR_PROGRAM);
    ASSERT_FALSE(inhibitor.empty());
    pid_t holder = gnome.Start({inhibitor});
    ASSERT_TRUE(WaitFor([&] { return gnome.Output(holder).out == "held\n"; }, START_TIMEOUT_MS))
        << gnome.Output(holder).err;
    ASSERT_GT(StartWatch(), 0);
    EXPECT_FALSE(WaitFor([&] { return !Children(watch).empty(); }, INHIBITED_MS));
    ASSERT_EQ(kill(holder, SIGTERM), 0);
    ASSERT_TRUE(WaitExit(holder, EXIT_TIMEOUT_MS).finished);
    EXPECT_GT(WaitForSaver(), 0) << Said();
}

// A private weston on its headless backend: no idle protocol, no bus.
struct Weston {
    std::string runtime;
    pid_t pid = 0;

    bool Open()
    {
        char pattern[] = "/tmp/wirlo-weston.XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        runtime = pattern;
        pid = SpawnProgram({"weston", "--backend=headless-backend.so", "--socket=wayland-1",
                            "--log=" + runtime + "/weston.log"},
                           "", {"XDG_RUNTIME_DIR=" + runtime});
        return pid > 0 &&
               WaitFor([&] { return Listens(runtime + "/wayland-1") || WaitExit(pid, 0).finished; },
                       START_TIMEOUT_MS) &&
               !WaitExit(pid, 0).finished;
    }

    // The socket is there before weston listens on it.
    static bool Listens(const std::string& path)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        bool listens = connect(fd, (const sockaddr*)&address, sizeof address) == 0;
        close(fd);
        return listens;
    }

    ~Weston()
    {
        if (pid > 0)
            KillProgram(pid);
        std::error_code ignored;
        if (!runtime.empty())
            std::filesystem::remove_all(runtime, ignored);
    }
};

struct RefusalCase {
    const char* name;
    // The environment of the watch, given where it may set things up.
    std::function<bool(Weston&, std::vector<std::string>*)> prepare;
    const char* line;  // what it says, from the start
};

const RefusalCase REFUSAL_CASES[] = {
    {"XSession",
     [](Weston&, std::vector<std::string>* env) {
         *env = {"WAYLAND_DISPLAY="};
         return true;
     },
     "wirlo: -idle watches a Wayland desktop, and $WAYLAND_DISPLAY is not set; on X, "
     "XScreenSaver, xss-lock or xautolock, or MATE's or Xfce's saver runs Wirlo after idle "
     "time\n"},
    {"NoCompositor",
     [](Weston&, std::vector<std::string>* env) {
         // Outside a session: libwayland has a line of its own for that.
         *env = {"XDG_RUNTIME_DIR=", "WAYLAND_DISPLAY=wayland-none"};
         return true;
     },
     "wirlo: cannot connect to the Wayland compositor \"wayland-none\"\n"},
    {"WestonHasNoIdleTime",
     [](Weston& weston, std::vector<std::string>* env) {
         if (!weston.Open())
             return false;
         *env = {"XDG_RUNTIME_DIR=" + weston.runtime, "WAYLAND_DISPLAY=wayland-1",
                 "DBUS_SESSION_BUS_ADDRESS="};
         return true;
     },
     "wirlo: the compositor on \"wayland-1\" offers no idle time: neither ext-idle-notify-v1 "
     "nor org_kde_kwin_idle, and no org.gnome.Mutter.IdleMonitor on the session bus\n"},
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class IdleRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(IdleRefusal, SaysWhatIsMissingInOneLineAndEndsWithOne)
{
    Weston weston;
    std::vector<std::string> env;
    ASSERT_TRUE(GetParam().prepare(weston, &env));
    ProgramOutput output;
    ExitResult result =
        RunProgramCapturing({WirloPath(), "-idle", IDLE_ARG}, "", EXIT_TIMEOUT_MS, &output, env);
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(output.err, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Desktops, IdleRefusal, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
