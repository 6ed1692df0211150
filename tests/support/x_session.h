#pragma once

// Test support: a private Xvfb per test, programs run against it with a
// deadline, input injected through XTest and pictures read back from it.

#include "bench/swap_log.h"

#include <X11/Xlib.h>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct XvfbServer {
    pid_t pid;
    std::string name;  // ":N"
};

// Starts Xvfb on a free display number with one screen of width x height x 24.
// extraArgs are passed on (for example "-ac"). Returns false if it fails.
bool StartXvfb(int width, int height, XvfbServer* server,
               const std::vector<std::string>& extraArgs = {});
void StopXvfb(XvfbServer* server);
// Xephyr in a window on hostDisplay, with a screen of width x height that
// RandR resizes as a monitor's would (-resizeable); stopped as Xvfb is.
bool StartXephyr(const std::string& hostDisplay, int width, int height, XvfbServer* server);

// How a child ended.
struct ExitResult {
    bool finished;  // false: still running at the deadline
    bool signalled;
    int code;       // exit status, or the signal number when signalled
};

// strings as execve takes them, ending in a null pointer; valid while
// strings is.
std::vector<char*> CStrings(const std::vector<std::string>& strings);

// Runs argv with DISPLAY set to display and the extra KEY=VALUE entries.
pid_t SpawnProgram(const std::vector<std::string>& argv, const std::string& display,
                   const std::vector<std::string>& env = {});
ExitResult WaitExit(pid_t pid, int timeoutMs);
// SIGKILLs a child that is still running and reaps it.
void KillProgram(pid_t pid);
// Spawn and wait in one: a hung program is killed and reported unfinished.
ExitResult RunProgram(const std::vector<std::string>& argv, const std::string& display,
                      int timeoutMs, const std::vector<std::string>& env = {});

// RunProgram with the child's standard output and standard error kept.
struct ProgramOutput {
    std::string out, err;
};
ExitResult RunProgramCapturing(const std::vector<std::string>& argv, const std::string& display,
                               int timeoutMs, ProgramOutput* output,
                               const std::vector<std::string>& env = {});

// Runs a shell command line and returns what it wrote on stdout; its exit
// status goes to *status (-1 if it did not exit) when status is given.
std::string CaptureCommand(const std::string& command, int* status = nullptr);

// For a failure message, when a saver shows nothing in window: the window's
// tree as the server has it (sizes, map states), the program's scheduler
// state and CPU time, and, where gdb is installed, its window and timer
// tables.
std::string DescribeStall(Display* display, Window window, pid_t pid);

// Whether the main thread of a program sleeps in poll() with no timeout:
// nothing but what it polls for will wake it. For a saver, its frames are
// held and it has noticed all the news it was sent.
bool SleepsWithNoTimeout(pid_t pid);

// Whether a program is on $PATH.
bool OnPath(const std::string& program);
// Processes running the program at path (their argv[0]), found as ps finds
// them, in this process's own PID namespace.
int CountRunning(const std::string& path);

// Polls condition every 20 ms until it holds or timeoutMs passes.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);

// The saver under test: the built one, or $WIRLO_UNDER_TEST when that names
// an installed one; and the directory its tests may write in.
std::string WirloPath();
std::string BuildDir();

// Pixels of a window (or the root) as 0x00RRGGBB, row-major from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
bool ReadWindow(Display* display, Window window, Picture* picture);
bool ReadScreen(Display* display, Picture* picture);

// Pixels that are not black.
int CountLit(const Picture& picture);
// Lit pixels whose hue is far from grey: the knot's rainbow, not highlights.
bool IsColourful(uint32_t pixel);
int CountColourful(const Picture& picture);
// Pixels that differ between two pictures of the same size.
int CountDifferent(const Picture& a, const Picture& b);

// For a test that walks and reads the windows of other clients for its
// whole run (Wine's, which come and go): X errors about windows that are
// gone are ignored from now on, any other is printed. Xlib's own handler
// would end the test at the first.
void TolerateVanishingWindows();

// First window, depth first from the root, whose WM_NAME is name; 0 if none.
Window FindWindowByName(Display* display, const char* name);
int CountWindowsByName(Display* display, const char* name);
// A plain top-level window, mapped, for programs that draw into a host.
Window CreateHostWindow(Display* display, int x, int y, int width, int height);

// Input as a user's, through XTest; each call flushes.
void MovePointer(Display* display, int x, int y);
void PressKey(Display* display, const char* keysymName);
void ClickButton(Display* display, int button);
// What a window manager's close box sends: WM_PROTOCOLS / WM_DELETE_WINDOW.
void SendCloseRequest(Display* display, Window window);

// Number of X clients connected, from the X server's point of view.
int CountClients(Display* display);

// CPU seconds (user + system, all threads) of another process, from
// /proc/PID/stat; -1 if it is gone.
double ProcessCpuSeconds(pid_t pid);

// The frames a GL program presents, counted by the swap counter preloaded
// into it (bench/swap_counter.cpp) into a file mapped here.
struct SwapCounter {
    std::string path;
    volatile SwapLog* log = nullptr;
};
bool OpenSwapCounter(SwapCounter* counter);
void CloseSwapCounter(SwapCounter* counter);
uint64_t SwapCount(const SwapCounter& counter);
// The environment entries for SpawnProgram that make a program count.
std::vector<std::string> SwapCounterEnv(const SwapCounter& counter);
