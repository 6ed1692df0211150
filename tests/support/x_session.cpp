/*
 * Starts X servers and programs for the tests, waits for them against deadlines, and reads or
 * drives what is on a display. Children are forked, polled and reaped through WaitExit, and a
 * caller whose wait runs out follows it with KillProgram. Code that looks at windows which may
 * vanish swaps Xlib's process-wide error handler for a silent one, and syncs before putting the
 * old one back. Frames are counted through a small file mapped here and named to the program in
 * its environment.
 */
#include "tests/support/x_session.h"
#include "tests/support/x_tree.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/XRes.h>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The result points into strings, which must outlive it unchanged. The null at the end is where
// execvp stops reading.
std::vector<char*> CStrings(const std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Runs an X server that tells its display number on a descriptor: argv's
// "-displayfd" is followed by that descriptor's number. hostDisplay, if
// given, is the display a nested server opens its window on.
static bool StartServer(std::vector<std::string> argv, const char* hostDisplay,
                        XvfbServer* server)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The empty word that the callers leave after "-displayfd" is filled in here: with a write end
    // of 5 it becomes "5". Stopping one short of the end keeps argv[i + 1] in range.
    for (size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] == "-displayfd")
            argv[i + 1] = std::to_string(fds[1]);
    pid_t pid = fork();
    if (pid == 0) {
        // The write end stays open through exec, since pipe sets no close-on-exec flag, and the
        // server writes its number there.
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (hostDisplay)
            setenv("DISPLAY", hostDisplay, 1);
        std::vector<char*> args = CStrings(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent must give up its own write end: otherwise a server that dies early would bring no
    // end-of-file, and the loop below would sit out its full timeout.
    close(fds[1]);
    std::string number;
    char c;
    pollfd p = {fds[0], POLLIN, 0};
    // The 20 seconds apply to each byte, not to the whole number. A server that writes "12" and a
    // newline ends up named ":12"; end-of-file or a timeout also ends the loop.
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // No digits means that the server did not run, died or stayed silent. A failed fork's -1 must
    // not reach KillProgram, where kill would take it for every process it may signal.
    if (pid < 0 || number.empty()) {
        if (pid > 0)
            KillProgram(pid);
        return false;
    }
    server->pid = pid;
    server->name = ":" + number;
    return true;
}

bool StartXvfb(int width, int height, XvfbServer* server, const std::vector<std::string>& extraArgs)
{
    char screen[64];
    std::snprintf(screen, sizeof screen, "%dx%dx24", width, height);
    // With -noreset the server keeps its state when the last client leaves, so a test can
    // disconnect and another program connect later.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "", "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    return StartServer(argv, nullptr, server);
}

bool StartXephyr(const std::string& hostDisplay, int width, int height, XvfbServer* server)
{
    char screen[64];
    std::snprintf(screen, sizeof screen, "%dx%d", width, height);
    return StartServer({"Xephyr", "-displayfd", "", "-screen", screen, "-resizeable", "-nolisten",
                        "tcp", "-noreset"},
                       hostDisplay.c_str(), server);
}

void StopXvfb(XvfbServer* server)
{
    if (server->pid <= 0)
        return;
    // SIGTERM lets the server remove its socket and lock file; SIGKILL follows only if it has not
    // ended after 5 seconds.
    kill(server->pid, SIGTERM);
    if (!WaitExit(server->pid, 5000).finished)
        KillProgram(server->pid);
    // Makes a second call do nothing, and keeps a pid that may be reused from being signalled.
    server->pid = 0;
}

// The child's stdout and stderr go to outFd and errFd where those are not -1.
static pid_t SpawnWithStreams(const std::vector<std::string>& argv, const std::string& display,
                              const std::vector<std::string>& env, int outFd, int errFd)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (outFd >= 0)
            dup2(outFd, 1);
        if (errFd >= 0)
            dup2(errFd, 2);
        setenv("DISPLAY", display.c_str(), 1);
        // Run from a Wayland desktop, the saver would go to its compositor
        // instead of the test's X server.
        unsetenv("WAYLAND_DISPLAY");
        // Applied last, so an entry can override the DISPLAY set above. putenv keeps the pointer
        // instead of copying, which holds here because env lives in the child until exec replaces
        // its memory.
        for (const std::string& entry : env)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args = CStrings(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& display,
                   const std::vector<std::string>& env)
{
    return SpawnWithStreams(argv, display, env, -1, -1);
}

static ExitResult Decode(int status)
{
    // The second field tells a signal from an exit, and the third holds its number: death by
    // SIGKILL gives {true, true, 9}, a failed exec {true, false, 127}.
    if (WIFSIGNALED(status))
        return {true, true, WTERMSIG(status)};
    return {true, false, WEXITSTATUS(status)};
}

// Polls every 5 ms, and looks at least once even with a timeout of 0. A finished child is reaped
// here, so its pid must not be signalled afterwards.
ExitResult WaitExit(pid_t pid, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return Decode(status);
        // There is no such child, for instance because it was reaped before. It counts as
        // finished, with -1 for the unknown status, so that callers do not go on to kill the pid.
        if (done < 0 && errno != EINTR)
            return {true, false, -1};
        // The child is still running and not reaped: ending it is left to the caller.
        if (std::chrono::steady_clock::now() >= deadline)
            return {false, false, 0};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// pid must be a child that has not been reaped. SIGKILL cannot be caught or ignored, so the wait
// needs no deadline; it also clears the zombie.
void KillProgram(pid_t pid)
{
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
}

ExitResult RunProgram(const std::vector<std::string>& argv, const std::string& display,
                      int timeoutMs, const std::vector<std::string>& env)
{
    pid_t pid = SpawnProgram(argv, display, env);
    ExitResult result = WaitExit(pid, timeoutMs);
    // The result stays unfinished after the kill, which is how the caller learns of the timeout.
    if (!result.finished)
        KillProgram(pid);
    return result;
}

static std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // output and must go back to the start.
    lseek(fd, 0, SEEK_SET);
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)got);
    return text;
}

// Files rather than pipes: a child that writes much never blocks on us.
// Close-on-exec, so that the child has them as stdout and stderr only.
ExitResult RunProgramCapturing(const std::vector<std::string>& argv, const std::string& display,
                               int timeoutMs, ProgramOutput* output,
                               const std::vector<std::string>& env)
{
    std::string outPath = BuildDir() + "/capture-out.XXXXXX";
    std::string errPath = BuildDir() + "/capture-err.XXXXXX";
    int out = mkostemp(&outPath[0], O_CLOEXEC);
    int err = mkostemp(&errPath[0], O_CLOEXEC);
    // The names go at once, while the open descriptors keep the files alive: nothing is left
    // behind even if the test dies before the end.
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    pid_t pid = SpawnWithStreams(argv, display, env, out, err);
    ExitResult result = WaitExit(pid, timeoutMs);
    if (!result.finished)
        KillProgram(pid);
    output->out = ReadAll(out);
    output->err = ReadAll(err);
    close(out);
    close(err);
    return result;
}

std::string CaptureCommand(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // Reading to end-of-file comes first, so that a command with much output is not stuck on a
    // full pipe while pclose waits for it. A command ended by a signal reports -1.
    int raw = pclose(pipe);
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// Xlib's default handler would print the error and end the test process.
static int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

static void DescribeTree(Display* display, Window window, int depth, std::string* out)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) {
        *out += "  (gone)\n";
        return;
    }
    char line[160];
    static const char* const STATES[] = {"unmapped", "unviewable", "viewable"};
    // The starred width pads an empty string: depth 2 is indented by 6 spaces. STATES follows the
    // order of X's map states, from IsUnmapped (0) to IsViewable (2).
    std::snprintf(line, sizeof line, "%*s0x%lx %dx%d+%d+%d %s\n", 2 + 2 * depth, "",
                  (unsigned long)window, a.width, a.height, a.x, a.y,
                  STATES[a.map_state < 3 ? a.map_state : 0]);
    *out += line;
    // The window itself is depth 0, so at most five levels are printed.
    if (depth < 4)
        for (Window child : Children(display, window))
            DescribeTree(display, child, depth + 1, out);
}

std::string DescribeStall(Display* display, Window window, pid_t pid)
{
    std::string out = "window tree:\n";
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    DescribeTree(display, window, 0, &out);
    // Errors arrive asynchronously. The round trip brings in those of the requests above while
    // IgnoreErrors is still set.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (pid <= 0)
        return out;
    std::string status = CaptureCommand("grep State /proc/" + std::to_string(pid) + "/status");
    char cpu[64];
    std::snprintf(cpu, sizeof cpu, "CPU %.2f s; ", ProcessCpuSeconds(pid));
    out += std::string("saver: ") + cpu + status;
    // gdb stops the process while it is attached, then detaches when the batch ends. The filter
    // drops its lines about threads and caps the report at 80 lines.
    if (OnPath("gdb"))
        out += CaptureCommand("gdb -q -batch -p " + std::to_string(pid) +
                              " -ex 'bt 10' -ex 'p UserWindows' -ex 'p X11NativeWindows'"
                              " -ex \"p 'timers.cpp'::Timers\""
                              " 2>/dev/null | grep -v '^\\[' | head -80");
    return out;
}

bool SleepsWithNoTimeout(pid_t pid)
{
    // "number arg1 arg2 arg3 ...", or "running"; poll's third argument is
    // its timeout, an int.
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fds, count, timeout;
    // For "running" the number cannot be read, so a process that is not blocked gives false, as
    // does a file that cannot be opened.
    if (!(file >> number >> fds >> count >> timeout))
        return false;
    constexpr long POLL = 7, PPOLL = 271;  // x86-64 numbers
    unsigned long value = std::stoul(timeout, nullptr, 16);
    // The register is 64 bits wide but the timeout an int, so only the low half counts: 0xffffffff
    // is -1, no timeout, while 0x64 is 100 ms and gives false.
    if (number == POLL)
        return (value & 0xFFFFFFFFul) == 0xFFFFFFFFul;
    // ppoll's third argument is a pointer to the timeout: null for none.
    return number == PPOLL && value == 0;
}

bool OnPath(const std::string& program)
{
    std::string command = "command -v " + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The PID namespace a process is in, as /proc names it ("pid:[N]").
static std::string PidNamespace(const std::string& procDir)
{
    // readlink adds no terminator; the length it returns bounds the string.
    char link[64] = {};
    ssize_t n = readlink((procDir + "/ns/pid").c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, n) : std::string();
}

// Counts processes whose first argument is exactly path, so one started under a relative name is
// not counted. -1 means that /proc could not be opened, as distinct from none running.
int CountRunning(const std::string& path)
{
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    // A process in another PID namespace is another run's: the Debian 13
    // stage runs the same programs from the same paths beside this one.
    const std::string ours = PidNamespace("/proc/self");
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        if (PidNamespace(std::string("/proc/") + entry->d_name) != ours)
            continue;
        std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
        std::string program;
        // The arguments in cmdline are separated by null bytes, so this reads argv[0] alone. A
        // process that has ended since the directory was read leaves program empty.
        std::getline(cmdline, program, '\0');
        count += program == path;
    }
    closedir(proc);
    return count;
}

// The condition is tried before the clock is checked, so it runs at least once and once more after
// the last sleep. A slow condition is not cut short: its own time can carry the call past
// timeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string WirloPath()
{
    // The same tests also check an installed saver (a package's, in
    // another release's root) instead of the build's.
    const char* installed = getenv("WIRLO_UNDER_TEST");
    if (installed && *installed)
        return installed;
    return WIRLO_BUILD_DIR "/wirlo";
}

std::string BuildDir()
{
    return WIRLO_BUILD_DIR;
}

// The windows of other clients may go between any two requests.
static int IgnoreVanishedWindows(Display* display, XErrorEvent* error)
{
    // BadMatch is what X answers when a window is still there but not viewable, as for XGetImage
    // or XSetInputFocus.
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->error_code == BadMatch)
        return 0;
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    // Other errors are reported but do not end the test process, as Xlib's own handler would.
    std::fprintf(stderr, "test: X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

void TolerateVanishingWindows()
{
    XSetErrorHandler(IgnoreVanishedWindows);
}

// Returns false, with picture untouched, when the window is gone, empty or not viewable.
bool ReadWindow(Display* display, Window window, Picture* picture)
{
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes;
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 &&
        attributes.height > 0)
        image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes,
                          ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image)
        return false;
    picture->width = image->width;
    picture->height = image->height;
    picture->pixels.resize((size_t)image->width * image->height);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            picture->pixels[(size_t)y * image->width + x] =
                (uint32_t)(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return true;
}

bool ReadScreen(Display* display, Picture* picture)
{
    return ReadWindow(display, DefaultRootWindow(display), picture);
}

int CountLit(const Picture& picture)
{
    int lit = 0;
    for (uint32_t p : picture.pixels)
        lit += (p & 0xFFFFFF) != 0;
    return lit;
}

// Bright enough, and with channels at least half the brightest one apart. 0xFF8000 passes (255 - 0
// >= 127), grey 0x808080 fails (0 < 64), pale 0xC08080 fails (64 < 96), and dark 0x200000 fails
// for its 32.
bool IsColourful(uint32_t p)
{
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    int high = std::max(r, std::max(g, b)), low = std::min(r, std::min(g, b));
    return high >= 64 && high - low >= high / 2;
}

int CountColourful(const Picture& picture)
{
    int colourful = 0;
    for (uint32_t p : picture.pixels)
        colourful += IsColourful(p);
    return colourful;
}

int CountDifferent(const Picture& a, const Picture& b)
{
    // Pictures of different sizes have no pixel-by-pixel match; -1 keeps them apart from the 0 of
    // equal ones.
    if (a.width != b.width || a.height != b.height)
        return -1;
    int different = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        different += a.pixels[i] != b.pixels[i];
    return different;
}

static bool HasName(Display* display, Window window, const char* name)
{
    char* windowName = nullptr;
    bool match = XFetchName(display, window, &windowName) && windowName &&
                 std::strcmp(windowName, name) == 0;
    // Xlib allocated the name, so it is freed here whether it matched or not.
    if (windowName)
        XFree(windowName);
    return match;
}

// Adds a window before its descendants, so when a parent and its child share a name,
// FindWindowByName returns the parent.
static void CollectByName(Display* display, Window window, const char* name,
                          std::vector<Window>* found)
{
    if (HasName(display, window, name))
        found->push_back(window);
    for (Window child : Children(display, window))
        CollectByName(display, child, name, found);
}

static std::vector<Window> WindowsByName(Display* display, const char* name)
{
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    std::vector<Window> found;
    CollectByName(display, DefaultRootWindow(display), name, &found);
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

Window FindWindowByName(Display* display, const char* name)
{
    std::vector<Window> found = WindowsByName(display, name);
    return found.empty() ? 0 : found[0];
}

int CountWindowsByName(Display* display, const char* name)
{
    return (int)WindowsByName(display, name).size();
}

Window CreateHostWindow(Display* display, int x, int y, int width, int height)
{
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height,
                                        0, 0, BlackPixel(display, DefaultScreen(display)));
    XStoreName(display, window, "test host");
    XMapWindow(display, window);
    // The server has handled the requests once this returns, though a window manager may still
    // hold back the mapping.
    XSync(display, False);
    return window;
}

void MovePointer(Display* display, int x, int y)
{
    // Screen -1 stands for the one the pointer is on. The flush sends the event without waiting
    // for its effect, so a caller has to wait for that itself.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
}

void PressKey(Display* display, const char* keysymName)
{
    // The key is pressed without modifiers: "A" finds the same key as "a" and types the lower-case
    // letter.
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

void ClickButton(Display* display, int button)
{
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
}

void SendCloseRequest(Display* display, Window window)
{
    // Asks as a window manager does when its close button is clicked, which leaves the program
    // free to react. The atom goes in l[0] and the time in l[1], as the protocol lays down.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The connection of display is itself a client and is included. -1 means that the query failed.
int CountClients(Display* display)
{
    int count = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(display, &count, &clients))
        return -1;
    XFree(clients);
    return count;
}

double ProcessCpuSeconds(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    char line[1024];
    bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The command name may hold spaces; the fields after it are fixed.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0, system = 0;
    if (!close || std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                              &user, &system) != 2)
        return -1;
    // Both times are in clock ticks: at 100 a second, 150 + 50 ticks make 2.0 seconds.
    return (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
}

bool OpenSwapCounter(SwapCounter* counter)
{
    // An array rather than a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char path[] = "/tmp/wirlo-swaps-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    void* mapped = MAP_FAILED;
    // The new file is empty, and touching a mapping beyond its end would raise SIGBUS. ftruncate
    // gives it its length in zero bytes, so the count starts at 0.
    if (ftruncate(fd, sizeof(SwapLog)) == 0)
        mapped = mmap(nullptr, sizeof(SwapLog), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (mapped == MAP_FAILED) {
        unlink(path);
        return false;
    }
    counter->path = path;
    counter->log = static_cast<volatile SwapLog*>(mapped);
    return true;
}

void CloseSwapCounter(SwapCounter* counter)
{
    // A null log marks a counter that is not open, which makes closing twice harmless.
    if (!counter->log)
        return;
    munmap(const_cast<SwapLog*>(counter->log), sizeof(SwapLog));
    unlink(counter->path.c_str());
    counter->log = nullptr;
}

uint64_t SwapCount(const SwapCounter& counter)
{
    // Another process can change this shared memory during the read, so the count is loaded
    // atomically. The counter must be open, as log is followed unchecked.
    return __atomic_load_n(&counter.log->count, __ATOMIC_ACQUIRE);
}

std::vector<std::string> SwapCounterEnv(const SwapCounter& counter)
{
    // Passed as env to SpawnProgram, the first entry replaces an LD_PRELOAD the child would
    // inherit. The counter has to stay open until the program has opened the path, since closing
    // it removes the file.
    return {"LD_PRELOAD=" SWAP_COUNTER_MODULE, "WIRLO_SWAP_COUNT=" + counter.path};
}
