// The whole running saver against XScreenSaver's glknots, each alone on a
// private 1024x768 Xvfb with Mesa for the same time: CPU per frame presented,
// the X server's CPU per frame, peak resident memory, and the time from
// start to the first frame on screen.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/bench_clock.h"
#include "tests/support/x_session.h"

constexpr int WIDTH = 1024, HEIGHT = 768;
constexpr double MEASURE_SECONDS = 10;
constexpr int FIRST_FRAME_RUNS = 5;
constexpr const char* GLKNOTS = "/usr/libexec/xscreensaver/glknots";

struct Contender {
    const char* name;
    std::vector<std::string> argv;
};

struct RunFigures {
    bool ok;
    double framesPerSecond, cpuMsPerFrame, serverCpuMsPerFrame;
    long peakRssKib;
};

// A file holding the preloaded counter's 64 bits, mapped here to read it.
struct SwapCounter {
    std::string path;
    volatile uint64_t* value;
};

static bool OpenSwapCounter(SwapCounter* counter)
{
    char path[] = "/tmp/wirlo-swaps-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0)
        return false;
    void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return false;
    counter->path = path;
    counter->value = static_cast<volatile uint64_t*>(mapped);
    return true;
}

static void CloseSwapCounter(SwapCounter* counter)
{
    munmap(const_cast<uint64_t*>(counter->value), sizeof(uint64_t));
    unlink(counter->path.c_str());
}

static void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    if (!WaitExit(pid, 5000).finished)
        KillProgram(pid);
}

static RunFigures MeasureRun(const Contender& contender)
{
    RunFigures figures = {};
    XvfbServer server;
    SwapCounter swaps;
    if (!StartXvfb(WIDTH, HEIGHT, &server))
        return figures;
    if (!OpenSwapCounter(&swaps)) {
        StopXvfb(&server);
        return figures;
    }
    pid_t pid = SpawnProgram(contender.argv, server.name,
                             {"LD_PRELOAD=" BENCH_SWAP_COUNTER, "WIRLO_SWAP_COUNT=" + swaps.path});
    // Past start-up and the first frames, whose set-up costs are not the
    // steady state.
    if (WaitFor([&] { return *swaps.value >= 30; }, 30000)) {
        double cpu = ProcessCpuSeconds(pid), serverCpu = ProcessCpuSeconds(server.pid);
        uint64_t frames = *swaps.value;
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(MEASURE_SECONDS));
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double cpuUsed = ProcessCpuSeconds(pid) - cpu;
        double serverUsed = ProcessCpuSeconds(server.pid) - serverCpu;
        double drawn = (double)(*swaps.value - frames);
        figures.peakRssKib = PeakRssKib(pid);
        figures.ok = drawn > 0 && cpu >= 0 && figures.peakRssKib > 0;
        figures.framesPerSecond = drawn / elapsed;
        figures.cpuMsPerFrame = 1e3 * cpuUsed / drawn;
        figures.serverCpuMsPerFrame = 1e3 * serverUsed / drawn;
    }
    Stop(pid);
    CloseSwapCounter(&swaps);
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
        auto start = std::chrono::steady_clock::now();
        pid_t pid = SpawnProgram(contender.argv, server.name);
        Picture picture;
        auto deadline = start + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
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

static void PrintRow(const char* what, const char* unit, double wirlo, double peer, bool havePeer)
{
    if (havePeer)
        std::printf("  %-30s %9.2f %-4s %9.2f %-4s %6.2f\n", what, wirlo, unit, peer, unit, wirlo / peer);
    else
        std::printf("  %-30s %9.2f %-4s\n", what, wirlo, unit);
}

int main()
{
    const char* threads = getenv("LP_NUM_THREADS");
    Contender wirlo = {"wirlo /s", {WirloPath(), "/s"}};
    Contender glknots = {"glknots -root", {GLKNOTS, "-root"}};
    bool havePeer = access(GLKNOTS, X_OK) == 0;

    RunFigures w = MeasureRun(wirlo);
    RunFigures g = havePeer ? MeasureRun(glknots) : RunFigures{};
    double wirloFirst = MedianFirstFrameMs(wirlo);
    double peerFirst = havePeer ? MedianFirstFrameMs(glknots) : -1;
    if (!w.ok || wirloFirst < 0) {
        std::fprintf(stderr, "saver_bench: %s did not run\n", wirlo.name);
        return 1;
    }
    if (havePeer && (!g.ok || peerFirst < 0)) {
        std::fprintf(stderr, "saver_bench: %s did not run; figures for wirlo alone\n", glknots.name);
        havePeer = false;
    }

    std::printf("The running saver at %dx%d on Xvfb + Mesa, %.0f s each, LP_NUM_THREADS=%s\n", WIDTH,
                HEIGHT, MEASURE_SECONDS, threads ? threads : "unset");
    if (havePeer)
        std::printf("  %-30s %14s %14s %6s\n", "", wirlo.name, glknots.name, "ratio");
    else
        std::printf("  (%s is not installed: xscreensaver-gl-extra)\n", GLKNOTS);
    PrintRow("frames per second", "", w.framesPerSecond, g.framesPerSecond, havePeer);
    PrintRow("CPU per frame", "ms", w.cpuMsPerFrame, g.cpuMsPerFrame, havePeer);
    PrintRow("X server CPU per frame", "ms", w.serverCpuMsPerFrame, g.serverCpuMsPerFrame, havePeer);
    PrintRow("peak resident memory", "MiB", w.peakRssKib / 1024.0, g.peakRssKib / 1024.0, havePeer);
    PrintRow("start to first frame (median)", "ms", wirloFirst, peerFirst, havePeer);
    if (havePeer)
        std::printf("  CPU per frame, goal below glknots: %s\n",
                    w.cpuMsPerFrame < g.cpuMsPerFrame ? "met" : "NOT met");
    return 0;
}
