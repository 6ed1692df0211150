// The whole running saver against XScreenSaver's glknots, each alone on a
// private Xvfb with Mesa, in the same runs: full screen at 1024x768, in a
// 400x300 preview host, and where nothing of it can be seen (its host
// unmapped, its window covered). Frames are counted and timed by the swap
// counter preloaded into each; CPU comes from /proc.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/bench_clock.h"
#include "tests/support/x_session.h"

constexpr int WIDTH = 1024, HEIGHT = 768;
constexpr int PREVIEW_WIDTH = 400, PREVIEW_HEIGHT = 300;
constexpr double SHOWN_SECONDS = 10;
constexpr double HIDDEN_SECONDS = 5;
// After hiding, what is under way settles before the measurement.
constexpr double SETTLE_SECONDS = 1;
constexpr int WARM_UP_FRAMES = 30;
constexpr int FIRST_FRAME_RUNS = 5;
constexpr double UNSEEN_GOAL_PERCENT = 2;
constexpr const char* GLKNOTS = "/usr/libexec/xscreensaver/glknots";

// A program to measure and the two ways to start it: alone with the fullScreen arguments, or
// inside a given window with hostOption and the window's id.
struct Contender {
    const char* name;
    std::string program;
    std::vector<std::string> fullScreen;  // arguments
    const char* hostOption;               // followed by the host's id
};

enum Scene { FULL_SCREEN, PREVIEW, HOST_UNMAPPED, COVERED };

// What one run yields. A zeroed record stands for a failed run, because ok is then false.
// cpuPercent is relative to one core: 0.5 s of CPU in 10 s is 5.
struct RunFigures {
    bool ok;
    double framesPerSecond, cpuMsPerFrame, cpuPercent, serverCpuMsPerFrame;
    double intervalP50Ms, intervalP99Ms;
    long peakRssKib;
};

struct Figures {
    RunFigures full, preview, unmapped, covered;
    double firstFrameMs;
};

// Asks the program to end with SIGTERM first, and turns to KillProgram only if WaitExit does not
// see it finish in time.
static void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    if (!WaitExit(pid, 5000).finished)
        KillProgram(pid);
}

// A host of 0 means none, which works because X gives no window the id 0. For host 4194305 and an
// option of "/p" the result is the program, "/p" and "4194305", the id in decimal.
static std::vector<std::string> Argv(const Contender& contender, Window host)
{
    std::vector<std::string> argv = {contender.program};
    if (host) {
        argv.push_back(contender.hostOption);
        argv.push_back(std::to_string(host));
    } else {
        argv.insert(argv.end(), contender.fullScreen.begin(), contender.fullScreen.end());
    }
    return argv;
}

// Puts an opaque white window over the whole screen. override_redirect keeps a window manager from
// placing or resizing it. It needs no destroying by the caller, as the server drops it when the
// display connection closes.
static Window CoverScreen(Display* display)
{
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    Window cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, WIDTH, HEIGHT, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    // Mapping only queues a request in Xlib's buffer. Without the sync it could stay there while
    // the benchmark sleeps, and the screen would not be covered during the measurement.
    XSync(display, False);
    return cover;
}

// The 50th and 99th percentile of the intervals between the frames numbered
// first..last, from the stamps the counter left.
static void IntervalPercentiles(const SwapCounter& swaps, uint64_t first, uint64_t last,
                                RunFigures* figures)
{
    // Counts of 30 and 33 stand for frames 30, 31 and 32, hence two intervals; fewer than two
    // frames give none. Beyond SWAP_LOG_STAMPS frames the ring has overwritten the earliest
    // stamps. In both cases the percentiles keep the value the caller gave them.
    if (last <= first + 1 || last - first > SWAP_LOG_STAMPS)
        return;
    std::vector<double> intervals;
    for (uint64_t n = first + 1; n < last; ++n)
        intervals.push_back(1e-6 * (double)(swaps.log->stampNs[n % SWAP_LOG_STAMPS] -
                                            swaps.log->stampNs[(n - 1) % SWAP_LOG_STAMPS]));
    std::sort(intervals.begin(), intervals.end());
    // With 600 sorted intervals these are entries 300 and 594, counted from 0; with a single
    // interval both are entry 0.
    figures->intervalP50Ms = intervals[intervals.size() / 2];
    figures->intervalP99Ms = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
}

// Reads the CPU times and the swap count, sleeps, reads them again and works with the differences,
// so start-up costs stay out. The program must still be running, and past its warm-up, when this
// is called.
static void Measure(pid_t pid, pid_t serverPid, const SwapCounter& swaps, double seconds,
                    RunFigures* figures)
{
    double cpu = ProcessCpuSeconds(pid), serverCpu = ProcessCpuSeconds(serverPid);
    uint64_t frames = SwapCount(swaps);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Rates are divided by the time that really passed, since a sleep may last longer than asked.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t framesAfter = SwapCount(swaps);
    double cpuUsed = ProcessCpuSeconds(pid) - cpu;
    double serverUsed = ProcessCpuSeconds(serverPid) - serverCpu;
    double drawn = (double)(framesAfter - frames);
    figures->peakRssKib = PeakRssKib(pid);
    // A program that exited during the sleep has no VmHWM line left, so PeakRssKib gives -1 and
    // the run fails. The number of frames is not judged here, because a hidden program may rightly
    // draw none.
    figures->ok = cpu >= 0 && cpuUsed >= 0 && figures->peakRssKib > 0;
    figures->framesPerSecond = drawn / elapsed;
    figures->cpuPercent = 100 * cpuUsed / elapsed;
    // 1.2 s of CPU over 600 frames is 2 ms each. With no frames drawn the cost per frame is
    // reported as 0 instead of dividing by zero.
    figures->cpuMsPerFrame = drawn > 0 ? 1e3 * cpuUsed / drawn : 0;
    figures->serverCpuMsPerFrame = drawn > 0 ? 1e3 * serverUsed / drawn : 0;
    IntervalPercentiles(swaps, frames, framesAfter, figures);
}

// One run of the contender in one scene on a server of its own.
static RunFigures MeasureRun(const Contender& contender, Scene scene)
{
    RunFigures figures = {};
    XvfbServer server;
    SwapCounter swaps;
    if (!StartXvfb(WIDTH, HEIGHT, &server))
        return figures;
    Display* display = XOpenDisplay(server.name.c_str());
    if (!display || !OpenSwapCounter(&swaps)) {
        if (display)
            XCloseDisplay(display);
        StopXvfb(&server);
        return figures;
    }
    bool hosted = scene == PREVIEW || scene == HOST_UNMAPPED;
    // The host has to exist before the program is spawned, since its id goes on the command line.
    Window host = hosted ? CreateHostWindow(display, 100, 100, PREVIEW_WIDTH, PREVIEW_HEIGHT) : 0;
    pid_t pid = SpawnProgram(Argv(contender, host), server.name, SwapCounterEnv(swaps));
    // Past start-up and the first frames, whose set-up costs are not the
    // steady state.
    if (WaitFor([&] { return SwapCount(swaps) >= WARM_UP_FRAMES; }, 30000)) {
        // Hiding waits until the warm-up is over: a program that is hidden from the start might
        // never draw the frames the warm-up counts.
        if (scene == HOST_UNMAPPED) {
            XUnmapWindow(display, host);
            XSync(display, False);
        }
        if (scene == COVERED)
            CoverScreen(display);
        if (scene == HOST_UNMAPPED || scene == COVERED)
            std::this_thread::sleep_for(std::chrono::duration<double>(SETTLE_SECONDS));
        bool shown = scene == FULL_SCREEN || scene == PREVIEW;
        Measure(pid, server.pid, swaps, shown ? SHOWN_SECONDS : HIDDEN_SECONDS, &figures);
        // Zero frames are a valid result while hidden but a failure while shown. If the warm-up
        // timed out, this is not reached and ok stays false.
        figures.ok = figures.ok && (!shown || figures.framesPerSecond > 0);
    }
    // The program goes first, while the counter, the display and the server it uses still exist.
    Stop(pid);
    CloseSwapCounter(&swaps);
    XCloseDisplay(display);
    StopXvfb(&server);
    return figures;
}

// Milliseconds from spawning the program to a frame of its on the screen;
// the screen is read back as fast as the server answers. -1 on failure.
static double FirstFrameMs(const Contender& contender)
{
    XvfbServer server;
    if (!StartXvfb(WIDTH, HEIGHT, &server))
        return -1;
    Display* display = XOpenDisplay(server.name.c_str());
    double ms = -1;
    if (display) {
        // The clock starts before the spawn, so loading the program and opening its window count
        // towards the first frame.
        auto start = std::chrono::steady_clock::now();
        pid_t pid = SpawnProgram(Argv(contender, 0), server.name);
        Picture picture;
        auto deadline = start + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // The threshold is 1024 * 768 / 50 = 15728 pixels, about 2% of the screen, so a few
            // stray lit pixels do not pass for a frame.
            if (ReadScreen(display, &picture) && CountLit(picture) > WIDTH * HEIGHT / 50) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
        Stop(pid);
        XCloseDisplay(display);
    }
    StopXvfb(&server);
    return ms;
}

// A single failed start makes the whole result -1, so a median is never taken over fewer than
// FIRST_FRAME_RUNS starts. With five, entry 2 is the middle.
static double MedianFirstFrameMs(const Contender& contender)
{
    std::vector<double> runs;
    for (int r = 0; r < FIRST_FRAME_RUNS; ++r) {
        double ms = FirstFrameMs(contender);
        if (ms < 0)
            return -1;
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Goes through every scene even after one has failed, and reports success only if all of them and
// the first-frame timing worked.
static bool MeasureAll(const Contender& contender, Figures* figures)
{
    figures->full = MeasureRun(contender, FULL_SCREEN);
    figures->preview = MeasureRun(contender, PREVIEW);
    figures->unmapped = MeasureRun(contender, HOST_UNMAPPED);
    figures->covered = MeasureRun(contender, COVERED);
    figures->firstFrameMs = MedianFirstFrameMs(contender);
    return figures->full.ok && figures->preview.ok && figures->unmapped.ok &&
           figures->covered.ok && figures->firstFrameMs >= 0;
}

// The ratio is wirlo over peer, so 2 ms against 4 ms prints 0.500. A peer figure of 0, as when it
// draws nothing while hidden, prints "-" because no ratio exists.
static void PrintRow(const char* what, const char* unit, double wirlo, double peer, bool havePeer)
{
    std::printf("    %-34s %-6s %10.2f", what, unit, wirlo);
    if (havePeer && peer > 0)
        std::printf(" %10.2f %8.3f", peer, wirlo / peer);
    else if (havePeer)
        std::printf(" %10.2f %8s", peer, "-");
    std::printf("\n");
}

static void PrintTable(const Contender& wirlo, const Figures& w, const Contender& peer,
                       const Figures& g, bool havePeer)
{
    const char* threads = getenv("LP_NUM_THREADS");
    std::printf("The running saver on Xvfb + Mesa llvmpipe, LP_NUM_THREADS=%s\n",
                threads ? threads : "unset");
    if (havePeer)
        std::printf("    %-34s %-6s %10s %10s %8s\n", "", "", wirlo.name, peer.name, "ratio");
    else
        std::printf("  (%s is not installed: xscreensaver-gl-extra)\n", GLKNOTS);
    std::printf("  %dx%d full screen, %.0f s\n", WIDTH, HEIGHT, SHOWN_SECONDS);
    PrintRow("frames per second", "1/s", w.full.framesPerSecond, g.full.framesPerSecond, havePeer);
    PrintRow("CPU per frame", "ms", w.full.cpuMsPerFrame, g.full.cpuMsPerFrame, havePeer);
    PrintRow("CPU per second", "% core", w.full.cpuPercent, g.full.cpuPercent, havePeer);
    PrintRow("X server CPU per frame", "ms", w.full.serverCpuMsPerFrame,
             g.full.serverCpuMsPerFrame, havePeer);
    PrintRow("frame interval, p50", "ms", w.full.intervalP50Ms, g.full.intervalP50Ms, havePeer);
    PrintRow("frame interval, p99", "ms", w.full.intervalP99Ms, g.full.intervalP99Ms, havePeer);
    PrintRow("peak resident memory", "MiB", w.full.peakRssKib / 1024.0,
             g.full.peakRssKib / 1024.0, havePeer);
    PrintRow("start to first frame (median of 5)", "ms", w.firstFrameMs, g.firstFrameMs, havePeer);
    std::printf("  %dx%d preview, %.0f s\n", PREVIEW_WIDTH, PREVIEW_HEIGHT, SHOWN_SECONDS);
    PrintRow("frames per second", "1/s", w.preview.framesPerSecond, g.preview.framesPerSecond,
             havePeer);
    PrintRow("CPU per frame", "ms", w.preview.cpuMsPerFrame, g.preview.cpuMsPerFrame, havePeer);
    PrintRow("CPU per second", "% core", w.preview.cpuPercent, g.preview.cpuPercent, havePeer);
    std::printf("  nothing to see, %.0f s each\n", HIDDEN_SECONDS);
    PrintRow("CPU per second, host unmapped", "% core", w.unmapped.cpuPercent,
             g.unmapped.cpuPercent, havePeer);
    PrintRow("frames per second, host unmapped", "1/s", w.unmapped.framesPerSecond,
             g.unmapped.framesPerSecond, havePeer);
    PrintRow("CPU per second, window covered", "% core", w.covered.cpuPercent,
             g.covered.cpuPercent, havePeer);
    PrintRow("frames per second, window covered", "1/s", w.covered.framesPerSecond,
             g.covered.framesPerSecond, havePeer);
    if (havePeer)
        std::printf("  goal, CPU per frame below glknots: %s\n",
                    w.full.cpuMsPerFrame < g.full.cpuMsPerFrame ? "met" : "NOT met");
    // Both hidden scenes have to stay under the limit. Over HIDDEN_SECONDS, 2% of a core is 0.1 s
    // of CPU.
    std::printf("  goal, below %.0f%% of a core while nothing can be seen: %s\n",
                UNSEEN_GOAL_PERCENT,
                w.unmapped.cpuPercent < UNSEEN_GOAL_PERCENT &&
                        w.covered.cpuPercent < UNSEEN_GOAL_PERCENT
                    ? "met"
                    : "NOT met");
}

int main()
{
    Contender wirlo = {"wirlo", WirloPath(), {"/s"}, "/p"};
    Contender glknots = {"glknots", GLKNOTS, {"-root"}, "-window-id"};
    bool havePeer = access(GLKNOTS, X_OK) == 0;

    Figures w = {}, g = {};
    if (!MeasureAll(wirlo, &w)) {
        std::fprintf(stderr, "saver_bench: %s did not run\n", wirlo.name);
        return 1;
    }
    // The peer is optional: if it fails, its partial figures in g are kept out of the table by
    // clearing havePeer, and the exit status is still 0. A failure of wirlo ends the benchmark
    // above.
    if (havePeer && !MeasureAll(glknots, &g)) {
        std::fprintf(stderr, "saver_bench: %s did not run; figures for wirlo alone\n",
                     glknots.name);
        havePeer = false;
    }
    PrintTable(wirlo, w, glknots, g, havePeer);
    return 0;
}
