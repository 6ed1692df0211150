#include "tests/support/nested_desktop.h"

#include "tests/support/unprivileged_process.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int READY_TIMEOUT_MS = 30000;
constexpr int STOP_TIMEOUT_MS = 5000;
constexpr int START_ATTEMPTS = 3;

std::vector<std::string> NestedDesktop::Programs(NestedCompositor compositor)
{
    if (compositor == NESTED_KWIN)
        return {"kwin_wayland", "dbus-run-session", "Xwayland", "Xvfb", "xhost"};
    if (compositor == NESTED_GNOME)
        return {"gnome-shell", "dbus-daemon", "dbus-run-session", "Xwayland", "Xvfb", "xhost"};
    return {"weston", "Xwayland", "Xvfb", "xhost"};
}

// The compositor in a group of its own, so that it, its XWayland and
// whatever else it started end together.
pid_t NestedDesktop::Spawn(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, int outFd, int errFd)
{
    return SpawnAsUser({uid_, gid_}, home_, argv, env, -1, outFd, errFd, true);
}

std::vector<std::string> NestedDesktop::XEnvironment() const
{
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_,
                                    "XDG_RUNTIME_DIR=" + runtimeDir_, "DISPLAY=" + xDisplay_};
    if (!xAuthority_.empty())
        env.push_back("XAUTHORITY=" + xAuthority_);
    return env;
}

bool NestedDesktop::RunAsUser(const std::vector<std::string>& argv)
{
    pid_t pid = Spawn(argv, XEnvironment(), -1, -1);
    ExitResult result = pid > 0 ? WaitExit(pid, 15000) : ExitResult{true, false, -1};
    if (!result.finished)
        KillProgram(pid);
    return Succeeded(result);
}

bool NestedDesktop::Open(NestedCompositor compositor, int width, int height)
{
    EndAtExit(this, [this] { KillEverything(); });
    // The compositors' XWayland lets in only its own user.
    const SessionUser user = UnprivilegedUser();
    uid_ = user.uid;
    gid_ = user.gid;
    kind_ = compositor;
    if (compositor == NESTED_GNOME) {
        width = 800;
        height = 600;
    }
    char pattern[] = "/tmp/wirlo-nested.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    dir_ = pattern;
    home_ = dir_ + "/home";
    runtimeDir_ = dir_ + "/runtime";
    // The directory is the user's; the Xvfb, the user's screen, lets it in.
    if (mkdir(home_.c_str(), 0700) != 0 || mkdir(runtimeDir_.c_str(), 0700) != 0 ||
        chown(dir_.c_str(), uid_, gid_) != 0 || chown(home_.c_str(), uid_, gid_) != 0 ||
        chown(runtimeDir_.c_str(), uid_, gid_) != 0 ||
        !StartXvfb(width, height, &server_, {"-ac"}))
        return false;
    screen = XOpenDisplay(server_.name.c_str());
    if (!screen)
        return false;

    std::string size[] = {std::to_string(width), std::to_string(height)};
    std::vector<std::string> argv;
    if (compositor == NESTED_KWIN) {
        // The installed binary carries file capabilities that a sandbox may
        // refuse; a copy has none. It tells its XWayland's display to the
        // program it starts.
        std::string installed = CaptureCommand("command -v kwin_wayland");
        std::string kwin = Share(installed.substr(0, installed.find('\n')));
        if (kwin.empty())
            return false;
        argv = {"dbus-run-session", "--", kwin, "--x11-display", server_.name, "--width", size[0],
                "--height", size[1], "--xwayland", "--socket", WAYLAND_SOCKET, "--no-lockscreen",
                "sh -c 'echo $DISPLAY > " + dir_ + "/x-display.new && mv " + dir_ +
                    "/x-display.new " + dir_ + "/x-display'"};
    } else if (compositor == NESTED_GNOME) {
        // The shell wants a system bus, for the clock's time zone among
        // others: a private one, in the compositor's group.
        std::string bus = runtimeDir_ + "/system-bus";
        argv = {"sh", "-c",
                "dbus-daemon --session --nofork --address=unix:path=" + bus +
                    " --print-address > " + bus + ".address & "
                    "while [ ! -s " + bus + ".address ]; do sleep 0.05; done; "
                    "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + bus +
                    " exec dbus-run-session -- gnome-shell --nested --wayland"};
    } else {
        // Never idle: weston would lock its screen after five minutes.
        argv = {"weston", "--backend=x11-backend.so", "--width=" + size[0],
                "--height=" + size[1], "--use-pixman", "--xwayland", "--idle-time=0",
                std::string("--socket=") + WAYLAND_SOCKET, "--log=" + dir_ + "/compositor.log"};
    }
    // Servers starting at the same moment may take the display number the
    // compositor's XWayland was to have, and weston then gives up: it is
    // started again, with the next free number.
    for (int attempt = 0; attempt < START_ATTEMPTS && xDisplay_.empty(); ++attempt) {
        int log = open((dir_ + "/compositor.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        compositor_ = Spawn(argv,
                            {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home_,
                             "XDG_RUNTIME_DIR=" + runtimeDir_, "DISPLAY=" + server_.name},
                            log, log);
        close(log);
        if (compositor_ <= 0)
            return false;
        if (!FindXWayland(compositor) && !WaitExit(compositor_, 0).finished)
            return false;
        if (xDisplay_.empty())
            kill(-compositor_, SIGKILL);  // what it had started
    }
    if (xDisplay_.empty() || (compositor == NESTED_GNOME && !LeaveOverview()))
        return false;
    // The first client starts the server; until it is up, none gets in.
    return WaitFor(
        [&] {
            if (WaitExit(compositor_, 0).finished || !GrantTestProcess())
                return false;
            xwayland = XOpenDisplay(xDisplay_.c_str());
            return xwayland != nullptr;
        },
        READY_TIMEOUT_MS);
}

// The screen once it has stopped changing: two pictures alike.
bool NestedDesktop::WaitStill()
{
    Picture last, now;
    return WaitFor(
        [&] {
            bool same = Screenshot(&now) && !last.pixels.empty() && CountDifferent(last, now) == 0;
            last = now;
            return same;
        },
        READY_TIMEOUT_MS);
}

// Where the overview is, the left edge of the output is its dark grey;
// where the desktop is, the wallpaper's blue.
static bool ShowsWallpaperAt(const Picture& picture, int x, int y)
{
    uint32_t pixel = picture.At(x, y);
    int red = pixel >> 16 & 0xff, blue = pixel & 0xff;
    return blue > 0x60 && blue > 2 * red;
}

// GNOME Shell starts with its overview over the desktop, and takes Escape
// for it only once it is ready.
bool NestedDesktop::LeaveOverview()
{
    if (!WaitFor([&] { return ReadFile(dir_ + "/compositor.out").find("GNOME Shell started") !=
                              std::string::npos; },
                 READY_TIMEOUT_MS))
        return false;
    Picture picture;
    return WaitFor(
        [&] {
            PressKey(screen, "Escape");
            return WaitFor(
                [&] {
                    return Screenshot(&picture) && ShowsWallpaperAt(picture, 8, picture.height / 2);
                },
                2000);
        },
        READY_TIMEOUT_MS) &&
           WaitStill();
}

// The display that the compositor's output or log names after what it says.
static std::string NamedAfter(const std::string& text, const std::string& says)
{
    size_t at = text.find(says);
    if (at == std::string::npos)
        return "";
    size_t start = at + says.size();
    size_t end = text.find_first_not_of(":0123456789", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// weston says in its log where its XWayland listens, and mutter on its
// output, with the authority file it writes; KWin tells the program it was
// given to start.
bool NestedDesktop::FindXWayland(NestedCompositor compositor)
{
    return WaitFor(
        [&] {
            if (WaitExit(compositor_, 0).finished)
                return true;
            if (compositor == NESTED_KWIN) {
                std::string name = ReadFile(dir_ + "/x-display");
                xDisplay_ = name.substr(0, name.find('\n'));
            } else if (compositor == NESTED_GNOME) {
                xDisplay_ = NamedAfter(ReadFile(dir_ + "/compositor.out"), "public X11 display ");
                std::string file =
                    CaptureCommand("ls " + runtimeDir_ + "/.mutter-Xwaylandauth.* 2>/dev/null");
                xAuthority_ = file.substr(0, file.find('\n'));
                return !xDisplay_.empty() && !xAuthority_.empty();
            } else {
                xDisplay_ = NamedAfter(ReadFile(dir_ + "/compositor.log"),
                                       "xserver listening on display ");
            }
            return !xDisplay_.empty();
        },
        READY_TIMEOUT_MS) &&
           !xDisplay_.empty();
}

// X's local connections are its owner's alone: the test process, root, is
// let in by name.
bool NestedDesktop::GrantTestProcess()
{
    if (geteuid() == uid_)
        return true;
    passwd* me = getpwuid(geteuid());
    return me && RunAsUser({"xhost", "+si:localuser:" + std::string(me->pw_name)});
}

void NestedDesktop::KillEverything()
{
    for (const Program& p : programs_)
        if (!WaitExit(p.pid, 0).finished)
            kill(p.pid, SIGKILL);
    if (compositor_ > 0 && !WaitExit(compositor_, 0).finished)
        kill(-compositor_, SIGKILL);
    if (server_.pid > 0 && !WaitExit(server_.pid, 0).finished)
        kill(server_.pid, SIGKILL);
}

void NestedDesktop::Close()
{
    LetGoAtExit(this);
    for (const Program& p : programs_)
        if (!WaitExit(p.pid, 0).finished)
            KillProgram(p.pid);
    programs_.clear();
    if (xwayland)
        XCloseDisplay(xwayland);
    xwayland = nullptr;
    if (compositor_ > 0) {
        kill(-compositor_, SIGTERM);
        if (!WaitExit(compositor_, STOP_TIMEOUT_MS).finished)
            KillProgram(compositor_);
        kill(-compositor_, SIGKILL);
    }
    compositor_ = 0;
    if (screen)
        XCloseDisplay(screen);
    screen = nullptr;
    StopXvfb(&server_);
    xDisplay_.clear();
    xAuthority_.clear();
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    dir_.clear();
}

std::string NestedDesktop::Share(const std::string& file)
{
    return ShareWithUser({uid_, gid_}, dir_, file);
}

pid_t NestedDesktop::Start(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env)
{
    std::string out = dir_ + "/program-out.XXXXXX";
    std::string err = dir_ + "/program-err.XXXXXX";
    int outFd = mkstemp(&out[0]);
    int errFd = mkstemp(&err[0]);
    std::vector<std::string> all = XEnvironment();
    all.insert(all.end(), env.begin(), env.end());
    pid_t pid = Spawn(argv, all, outFd, errFd);
    close(outFd);
    close(errFd);
    if (pid > 0)
        programs_.push_back({pid, out, err});
    return pid;
}

ProgramOutput NestedDesktop::Output(pid_t pid) const
{
    for (const Program& p : programs_)
        if (p.pid == pid)
            return {ReadFile(p.out), ReadFile(p.err)};
    return {};
}

bool NestedDesktop::Screenshot(Picture* picture)
{
    return screen && ReadScreen(screen, picture);
}

bool NestedDesktop::TypeKey(const std::string& keysymName)
{
    PressKey(screen, keysymName.c_str());
    return true;
}

bool NestedDesktop::ClickButton(int button)
{
    ::ClickButton(screen, button);
    return true;
}

// weston's X11 backend moves its pointer by the moves it sees, and stops
// it at the output's edges: from the corner both pointers start level. (In
// GNOME Shell's corner is its overview.)
bool NestedDesktop::SetCursor(int x, int y)
{
    if (kind_ == NESTED_WESTON)
        MovePointer(screen, 0, 0);
    MovePointer(screen, x, y);
    pointerX_ = x;
    pointerY_ = y;
    return true;
}

bool NestedDesktop::MoveCursor(int dx, int dy)
{
    pointerX_ += dx;
    pointerY_ += dy;
    MovePointer(screen, pointerX_, pointerY_);
    return true;
}

bool NestedDesktop::WindowShowsCursor()
{
    XFixesCursorImage* image = XFixesGetCursorImage(screen);
    if (!image)
        return false;
    bool shown = false;
    for (int i = 0; i < image->width * image->height && !shown; ++i)
        shown = (image->pixels[i] >> 24) != 0;
    XFree(image);
    return shown;
}

std::string NestedDesktop::Log() const
{
    return dir_.empty() ? "" : ReadFile(dir_ + "/compositor.out") + ReadFile(dir_ + "/compositor.log");
}
