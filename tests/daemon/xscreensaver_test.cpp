// Debian's own XScreenSaver daemon with Wirlo as its only program: started
// by the daemon, drawn into the daemon's window, stopped by the daemon.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/x_fixture.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// XScreenSaver refuses to start hacks as root: root runs it as nobody.
constexpr uid_t NOBODY = 65534;

struct Daemon {
    std::string dir;
    std::string copy;  // the saver the daemon runs
    pid_t pid = 0;
};

// A home with a ~/.xscreensaver naming only the copy, both readable by the
// user the daemon runs as.
bool PrepareDaemonHome(Daemon* daemon, uid_t user)
{
    char pattern[] = "/tmp/wirlo-xss.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    daemon->dir = pattern;
    daemon->copy = daemon->dir + "/wirlo";
    const std::string home = daemon->dir + "/home";
    std::error_code error;
    fs::create_directory(home, error);
    fs::copy_file(WirloPath(), daemon->copy, error);
    if (error)
        return false;
    std::ofstream(home + "/.xscreensaver") << "mode: one\n"
                                              "selected: 0\n"
                                              "timeout: 8:00:00\n"
                                              "lock: False\n"
                                              "fade: False\n"
                                              "unfade: False\n"
                                              "splash: False\n"
                                              "programs: GL: "
                                           << daemon->copy << " --root\n";
    // The daemon's own log, which says how it saw each hack end.
    std::ofstream(daemon->dir + "/daemon.log");
    return chmod(daemon->dir.c_str(), 0755) == 0 && chmod(daemon->copy.c_str(), 0755) == 0 &&
           chown(home.c_str(), user, user) == 0 &&
           chown((home + "/.xscreensaver").c_str(), user, user) == 0 &&
           chown((daemon->dir + "/daemon.log").c_str(), user, user) == 0;
}

int Command(const std::string& display, const char* what)
{
    ExitResult r = RunProgram({"xscreensaver-command", what}, display, 20000);
    return r.finished && !r.signalled ? r.code : -1;
}

class XScreenSaverDaemon : public XSessionTest {
protected:
    // XScreenSaver refuses to start hacks as root: as root, the daemon and
    // its settings program run as an unprivileged user, who must be let in
    // to the server and own the daemon's home.
    void StartServerFor(int width, int height)
    {
        asRoot = geteuid() == 0;
        if (asRoot && (!getpwuid(NOBODY) || !OnPath("setpriv")))
            GTEST_SKIP() << "running as root with no unprivileged user (uid 65534 and setpriv) "
                            "to run XScreenSaver as";
        ASSERT_TRUE(Open(width, height, {"-ac"}));
        ASSERT_TRUE(PrepareDaemonHome(&daemon, asRoot ? NOBODY : geteuid()));
    }

    // command, run as that user with the daemon's home.
    std::vector<std::string> AsDaemonUser(const std::vector<std::string>& command) const
    {
        std::vector<std::string> argv;
        if (asRoot)
            argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        argv.insert(argv.end(), {"env", "HOME=" + daemon.dir + "/home"});
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    void TearDown() override
    {
        XSessionTest::TearDown();
        if (!daemon.dir.empty())
            fs::remove_all(daemon.dir);
    }

    Daemon daemon;
    bool asRoot = false;
};

TEST_F(XScreenSaverDaemon, RunsWirloInItsWindowAndStopsIt)
{
    if (!OnPath("xscreensaver") || !OnPath("xscreensaver-command"))
        GTEST_SKIP() << "XScreenSaver is not installed (tools/install-deps.sh test installs it)";
    StartServerFor(800, 600);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::vector<std::string> argv = AsDaemonUser(
        {"sh", "-c", "exec xscreensaver -no-splash -verbose 2>>\"$1\"", "sh",
         daemon.dir + "/daemon.log"});
    daemon.pid = Start(argv);
    ASSERT_TRUE(WaitFor([&] { return Command(server.name, "-time") == 0; }, 30000))
        << "the daemon never answered";
    ASSERT_EQ(CountRunning(daemon.copy), 0);
    Picture screen;
    ASSERT_TRUE(ReadScreen(display, &screen));
    ASSERT_EQ(CountColourful(screen), 0) << "colours on the screen before the saver runs";

    ASSERT_EQ(Command(server.name, "-activate"), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadScreen(display, &screen) && CountColourful(screen) > 800 * 600 / 100;
        },
        60000))
        << "no knot on the screen; colourful pixels: " << CountColourful(screen);
    EXPECT_EQ(CountRunning(daemon.copy), 1);
    Window saverWindow = FindWindowByName(display, "Preview");
    XWindowAttributes attributes = {};
    ASSERT_NE(saverWindow, 0u) << "Wirlo's saver window is not in the daemon's";
    XGetWindowAttributes(display, saverWindow, &attributes);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);

    // Cycling stops the hack with SIGTERM and starts it again. The daemon
    // takes an end by that signal as normal; an exit status, even 0, it
    // logs as "exited abnormally".
    ASSERT_EQ(Command(server.name, "-cycle"), 0);
    std::string log;
    EXPECT_TRUE(WaitFor(
        [&] {
            std::ifstream in(daemon.dir + "/daemon.log");
            std::stringstream text;
            text << in.rdbuf();
            log = text.str();
            return log.find("exited normally with SIGTERM") != std::string::npos;
        },
        20000))
        << log;
    EXPECT_EQ(log.find("abnormally"), std::string::npos) << log;
    EXPECT_EQ(log.find("crashed"), std::string::npos) << log;
    EXPECT_TRUE(WaitFor([&] { return CountRunning(daemon.copy) == 1; }, 20000))
        << "the cycled hack did not start again";

    ASSERT_EQ(Command(server.name, "-deactivate"), 0);
    EXPECT_TRUE(WaitFor([&] { return CountRunning(daemon.copy) == 0; }, 20000))
        << "Wirlo outlived the deactivation";

    ASSERT_EQ(Command(server.name, "-exit"), 0);
    ExitResult end = WaitExit(daemon.pid, 20000);
    EXPECT_TRUE(end.finished) << "the daemon did not exit";
    if (end.finished)
        daemon.pid = 0;
    EXPECT_EQ(CountRunning(daemon.copy), 0);
}

// The hue sectors (red, yellow, green, cyan, blue, magenta) that hold a fair
// share of a picture's colourful pixels: a rainbow fills most of them, one
// theme colour only one.
int HueSectorsShown(const Picture& picture)
{
    int sectors[6] = {}, colourful = 0;
    for (uint32_t p : picture.pixels) {
        if (!IsColourful(p))
            continue;
        double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        double high = std::max(r, std::max(g, b)), low = std::min(r, std::min(g, b));
        double h = high == r ? std::fmod((g - b) / (high - low) + 6.0, 6.0)
                 : high == g ? (b - r) / (high - low) + 2.0
                             : (r - g) / (high - low) + 4.0;
        ++sectors[(int)std::floor(h + 0.5) % 6];
        ++colourful;
    }
    int shown = 0;
    for (int count : sectors)
        shown += count > colourful / 50 && count > 20;
    return shown;
}

// The arguments the process running path was started with.
std::vector<std::string> RunningArguments(const std::string& path)
{
    DIR* proc = opendir("/proc");
    std::vector<std::string> args;
    while (proc && args.empty()) {
        dirent* entry = readdir(proc);
        if (!entry)
            break;
        std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
        for (std::string arg; std::getline(cmdline, arg, '\0');)
            args.push_back(arg);
        if (args.empty() || args[0] != path)
            args.clear();
    }
    if (proc)
        closedir(proc);
    return args;
}

// Where a Linux user picks a saver: xscreensaver-settings runs the hack's
// programs line with --window-id of its preview pane appended. The pane
// needs no wirlo.xml: without one, the list shows the name it makes of the
// program's and "No description available".
TEST_F(XScreenSaverDaemon, SettingsPreviewPaneShowsTheKnot)
{
    if (!OnPath("xscreensaver-settings"))
        GTEST_SKIP() << "XScreenSaver is not installed (tools/install-deps.sh test installs it)";
    StartServerFor(1024, 768);
    if (IsSkipped() || HasFatalFailure())
        return;
    std::vector<std::string> argv = AsDaemonUser({"xscreensaver-settings"});
    daemon.pid = Start(argv);

    Window pane = 0;
    ASSERT_TRUE(WaitFor(
        [&] { return (pane = FindWindowByName(display, "XScreenSaver Settings Preview")) != 0; },
        60000))
        << "the settings program shows no preview pane";
    Picture picture;
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadWindow(display, pane, &picture) &&
                   CountColourful(picture) > picture.width * picture.height / 50 &&
                   HueSectorsShown(picture) >= 4;
        },
        60000))
        << "no rainbow in the pane: " << CountColourful(picture) << " colourful pixels in "
        << HueSectorsShown(picture) << " hue sectors";
    std::vector<std::string> args = RunningArguments(daemon.copy);
    ASSERT_EQ(args.size(), 4u) << "Wirlo does not run as the pane's hack";
    EXPECT_EQ(args[1], "--root");
    EXPECT_EQ(args[2], "--window-id");

    // Closing the settings program takes its pane, and the hack with it.
    kill(daemon.pid, SIGTERM);
    ExitResult end = WaitExit(daemon.pid, 20000);
    EXPECT_TRUE(end.finished) << "the settings program did not exit";
    if (end.finished)
        daemon.pid = 0;
    EXPECT_TRUE(WaitFor([&] { return CountRunning(daemon.copy) == 0; }, 20000))
        << "Wirlo outlived its pane";
}

}  // namespace
