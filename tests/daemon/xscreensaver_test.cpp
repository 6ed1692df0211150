// Debian's own XScreenSaver daemon with Wirlo as its only program: started
// by the daemon, drawn into the daemon's window, stopped by the daemon.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/x_session.h"

#include <X11/Xlib.h>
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

bool OnPath(const std::string& program)
{
    std::string command = "command -v " + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Processes whose program is path, found the way ps finds them.
int CountRunning(const std::string& path)
{
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string program;
        std::getline(cmdline, program, '\0');
        count += program == path;
    }
    closedir(proc);
    return count;
}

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
                                              "programs: "
                                           << daemon->copy << " --root\n";
    return chmod(daemon->dir.c_str(), 0755) == 0 && chmod(daemon->copy.c_str(), 0755) == 0 &&
           chown(home.c_str(), user, user) == 0 &&
           chown((home + "/.xscreensaver").c_str(), user, user) == 0;
}

int Command(const std::string& display, const char* what)
{
    ExitResult r = RunProgram({"xscreensaver-command", what}, display, 20000);
    return r.finished && !r.signalled ? r.code : -1;
}

class XScreenSaverDaemon : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (daemon.pid > 0)
            KillProgram(daemon.pid);
        if (display)
            XCloseDisplay(display);
        StopXvfb(&server);
        if (!daemon.dir.empty())
            fs::remove_all(daemon.dir);
    }

    XvfbServer server = {};
    Display* display = nullptr;
    Daemon daemon;
};

TEST_F(XScreenSaverDaemon, RunsWirloInItsWindowAndStopsIt)
{
    if (!OnPath("xscreensaver") || !OnPath("xscreensaver-command"))
        GTEST_SKIP() << "XScreenSaver is not installed (tools/install-deps.sh test installs it)";
    const bool asRoot = geteuid() == 0;
    if (asRoot && (!getpwuid(NOBODY) || !OnPath("setpriv")))
        GTEST_SKIP() << "running as root with no unprivileged user (uid 65534 and setpriv) to "
                        "run XScreenSaver as; it refuses to start hacks as root";
    const uid_t user = asRoot ? NOBODY : geteuid();

    // The daemon connects as another user: the server must let it in.
    ASSERT_TRUE(StartXvfb(800, 600, &server, {"-ac"}));
    display = XOpenDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(PrepareDaemonHome(&daemon, user));

    std::vector<std::string> argv;
    if (asRoot)
        argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), {"env", "HOME=" + daemon.dir + "/home", "xscreensaver", "-no-splash"});
    daemon.pid = SpawnProgram(argv, server.name);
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

}  // namespace
