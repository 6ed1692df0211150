/*
 * Runs tests against a private X server and judges from pixels whether the saver draws its knot.
 * Open or OpenNested starts the server and connects to it; programs started later are pointed at
 * server.name and their pids kept, the saver's in saver and the others' in programs_. Close ends
 * them all in order, while KillEverything only signals them, for the exit handler. The picture
 * functions at the end hold no state: they count and locate colourful pixels in a picture already
 * read.
 */
#include "tests/support/x_fixture.h"
#include "tests/support/x_tree.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <cstdio>

// Sessions not yet closed. Xlib's default error handler ends a test with
// exit(), which runs no destructor: what the sessions started must not
// outlive the test all the same.
static std::vector<XSession*> LiveSessions;

static void EndLiveSessions()
{
    for (XSession* session : LiveSessions)
        session->KillEverything();
}

bool XSession::Open(int width, int height, const std::vector<std::string>& serverArgs)
{
    static const bool HOOKED = std::atexit(EndLiveSessions) == 0;
    (void)HOOKED;
    // Listed before the server starts, so that the exit handler also covers an Open that fails
    // halfway; the pids are still 0 then and are passed over.
    if (std::find(LiveSessions.begin(), LiveSessions.end(), this) == LiveSessions.end())
        LiveSessions.push_back(this);
    if (!StartXvfb(width, height, &server, serverArgs))
        return false;
    display = XOpenDisplay(server.name.c_str());
    return display != nullptr;
}

bool XSession::OpenNested(int width, int height, bool* skipped)
{
    *skipped = !OnPath("Xephyr") || !OnPath("xrandr");
    // This first server is only the host for Xephyr's window. The connection to it is dropped,
    // since display is to be the nested server's.
    if (*skipped || !Open(640, 480))
        return false;
    XCloseDisplay(display);
    display = nullptr;
    host_ = server;
    // Emptied once host_ has taken it over: if Xephyr fails to start, Close must not find the same
    // server in both.
    server = {};
    if (!StartXephyr(host_.name, width, height, &server))
        return false;
    display = XOpenDisplay(server.name.c_str());
    return display != nullptr;
}

bool XSession::SetScreenSize(int width, int height)
{
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    ExitResult set = RunProgram({"xrandr", "-s", mode}, server.name, 20000);
    XWindowAttributes root;
    // A clean exit from xrandr is not enough: the root's size is read back over the session's own
    // connection.
    return set.finished && !set.signalled && set.code == 0 &&
           XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
           root.width == width && root.height == height;
}

// Only a child that is still ours: a pid already reaped may be another's.
static void KillIfRunning(pid_t pid)
{
    int status;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0)
        kill(pid, SIGKILL);
}

void XSession::KillEverything()
{
    KillIfRunning(saver);
    for (pid_t pid : programs_)
        KillIfRunning(pid);
    KillIfRunning(server.pid);
    KillIfRunning(host_.pid);
}

void XSession::Close()
{
    LiveSessions.erase(std::remove(LiveSessions.begin(), LiveSessions.end(), this),
                       LiveSessions.end());
    KillSaver();
    for (pid_t pid : programs_)
        if (!WaitExit(pid, 0).finished)
            KillProgram(pid);
    programs_.clear();
    manager_ = 0;
    if (display)
        XCloseDisplay(display);
    display = nullptr;
    // A test may have stopped the server; a stopped one cannot end.
    if (server.pid > 0)
        kill(server.pid, SIGCONT);
    // The nested server goes first, being itself a client of the host. Without nesting, host_ is
    // still empty.
    StopXvfb(&server);
    StopXvfb(&host_);
}

pid_t XSession::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    pid_t pid = SpawnProgram(argv, server.name, env);
    if (pid > 0)
        programs_.push_back(pid);
    return pid;
}

static int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Asked without Xlib's default handler, which would end the test.
static bool WindowExists(Display* display, Window window)
{
    // Sends off earlier requests while the previous handler is in place, so that their errors are
    // not swallowed here. The handler is one for the whole process, so no other thread should be
    // using Xlib meanwhile.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes;
    bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    // Brings in any error still under way before the previous handler returns, which might end the
    // test over it.
    XSync(display, False);
    XSetErrorHandler(previous);
    return exists;
}

bool XSession::StartWindowManager(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env)
{
    manager_ = Start(argv, env);
    if (manager_ <= 0)
        return false;
    // A manager may announce itself before it manages windows mapped from
    // then on: map the probe again as long as it is not framed.
    Window probe = CreateHostWindow(display, 0, 0, 50, 50);
    bool framed = false;
    // Up to 30 rounds of one second each. Unmapping and mapping again gives the manager a new
    // request to act on, in case the first came too early.
    for (int attempt = 0; attempt < 30 && !framed; ++attempt) {
        framed = WaitFor([&] { return IsFramed(display, probe); }, 1000);
        if (!framed && !WaitExit(manager_, 0).finished) {
            XUnmapWindow(display, probe);
            XMapWindow(display, probe);
            XSync(display, False);
        }
    }
    // The manager takes its frame down after the probe is gone; until then
    // a test walking the root's children could meet a window that vanishes.
    Window frame = framed ? ParentOf(display, probe) : None;
    // The frame had to be looked up before this line, as it is found through the probe. Without a
    // frame the result is false and nothing is waited for.
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed && WaitFor([&] { return !WindowExists(display, frame); }, START_TIMEOUT_MS);
}

pid_t XSession::StartSaver(const std::vector<std::string>& args,
                           const std::vector<std::string>& env,
                           const std::vector<std::string>& launcher)
{
    std::vector<std::string> argv = launcher;
    argv.push_back(WirloPath());
    argv.insert(argv.end(), args.begin(), args.end());
    // The saver field holds one pid: end an earlier saver before starting another, or Close can no
    // longer reach it. Behind a launcher the pid is the launcher's.
    saver = SpawnProgram(argv, server.name, env);
    ended = {};
    return saver;
}

ExitResult XSession::WaitSaverExit(int timeoutMs)
{
    if (saver <= 0)
        return ended;
    ExitResult result = WaitExit(saver, timeoutMs);
    // The pid is forgotten once the saver has ended, as the system may give it to another process;
    // later calls answer from ended.
    if (result.finished) {
        ended = result;
        saver = 0;
    }
    return result;
}

void XSession::KillSaver()
{
    if (saver > 0 && !WaitExit(saver, 0).finished)
        KillProgram(saver);
    saver = 0;
}

bool XSession::SaverRunning()
{
    // Asking also collects a saver that has ended: its result is then in ended and saver is 0.
    return !WaitSaverExit(0).finished;
}

std::string XSession::Describe(Window window)
{
    // A window of None stands for the root, so the report covers the whole screen.
    return DescribeStall(display, window ? window : DefaultRootWindow(display), saver);
}

bool XSession::WaitForKnotIn(Window window, int timeoutMs)
{
    bool shown = WaitFor(
        [&] {
            // Each poll reads a fresh picture, and a window that cannot be read yet simply counts
            // as not showing the knot.
            Picture picture;
            return ReadWindow(display, window, &picture) && ShowsKnot(picture);
        },
        timeoutMs);
    if (!shown)
        std::fprintf(stderr, "no knot in 0x%lx; %s\n", (unsigned long)window,
                     Describe(window).c_str());
    return shown;
}

void XSessionTest::TearDown()
{
    // Has to come before Close, as the report needs both the connection and the running saver.
    if (HasFailure() && display && SaverRunning())
        std::fprintf(stderr, "the saver at the failure: %s\n", Describe(None).c_str());
    Close();
}

bool ShowsKnot(const Picture& picture)
{
    if (picture.pixels.empty())
        return false;
    // At 1024 x 768 there are 786432 pixels: more than 15728 must be colourful and fewer than
    // 589824 lit. Two opposite corners must be exactly black as well.
    int pixels = picture.width * picture.height;
    int lit = CountLit(picture);
    // The knot fills a fair part of the middle and leaves the rest black.
    return CountColourful(picture) > pixels / 50 && lit < pixels * 3 / 4 &&
           picture.At(0, 0) == 0 && picture.At(picture.width - 1, picture.height - 1) == 0;
}

Spread ColourSpread(const Picture& picture)
{
    Spread s;
    // left and top start past the last column and row, so the first colourful pixel replaces them.
    // With none, count stays 0 and right and bottom stay -1.
    s.left = picture.width;
    s.top = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (!IsColourful(picture.At(x, y)))
                continue;
            ++s.count;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
        }
    return s;
}

bool KnotFits(const Spread& s, int width, int height)
{
    // For 640 x 480 side is 480: more than 4608 colourful pixels, a centre within 82 of 320 across
    // and 62 of 240 down, and an extent over 240 both ways. An empty spread fails on the count.
    int side = std::min(width, height);
    int centreX = (s.left + s.right) / 2, centreY = (s.top + s.bottom) / 2;
    return s.count > side * side / 50 && std::abs(centreX - width / 2) <= width / 8 + 2 &&
           std::abs(centreY - height / 2) <= height / 8 + 2 && s.right - s.left > side / 2 &&
           s.bottom - s.top > side / 2;
}
