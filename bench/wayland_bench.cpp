// The saver on a Wayland compositor, natively against the same build through
// XWayland, in one private headless sway: `wirlo -window` tiled over the
// whole 1024x768 output either way, run after run, alternating, and the
// medians of each. Frames are counted by the swap counter preloaded into
// the saver; CPU comes from /proc, the saver's own and, apart, the
// compositor's with its XWayland.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/sway_session.h"

constexpr int WIDTH = 1024, HEIGHT = 768;
constexpr int RUNS = 5;
constexpr double SECONDS = 5;
constexpr int WARM_UP_FRAMES = 30;
constexpr int START_TIMEOUT_MS = 30000;

// The result of one run; as long as ok is false the other fields are not used.
struct Figures {
    bool ok;
    double framesPerSecond, cpuMsPerFrame, compositorMsPerFrame;
};

// sway and its XWayland, whose CPU a frame also costs.
static double CompositorCpuSeconds(SwaySession& sway)
{
    double total = ProcessCpuSeconds(sway.sway);
    // pgrep -P lists the direct children, one pid to a line, so "812\n845\n" adds two processes to
    // sway's own time. The list is read afresh on each call.
    std::string children = CaptureCommand("pgrep -P " + std::to_string(sway.sway));
    size_t at = 0;
    while (at < children.size()) {
        size_t end = children.find('\n', at);
        pid_t pid = (pid_t)std::atoi(children.substr(at, end - at).c_str());
        if (pid > 0)
            total += std::max(0.0, ProcessCpuSeconds(pid));
        // A last line without a newline ends the loop instead of stepping past the end of the
        // text.
        at = end == std::string::npos ? children.size() : end + 1;
    }
    return total;
}

static Figures Run(SwaySession& sway, const std::string& wirlo, const std::string& counter,
                   bool throughX)
{
    Figures figures = {};
    SwapCounter swaps;
    // The counter inside the saver opens this file for reading and writing, so it is handed to the
    // session's user; if it could not open it, no swap would be counted and the warm-up would time
    // out.
    if (!OpenSwapCounter(&swaps) || chown(swaps.path.c_str(), sway.uid, sway.gid) != 0)
        return figures;
    std::vector<std::string> argv = {wirlo, "-window"};
    // The -display argument is the only difference between the two ways; program, environment and
    // session are the same.
    if (throughX) {
        argv.push_back("-display");
        argv.push_back(sway.XDisplay());
    }
    pid_t pid = sway.Start(argv, {"LD_PRELOAD=" + counter, "WIRLO_SWAP_COUNT=" + swaps.path,
                                  "LP_NUM_THREADS=1"});
    if (WaitFor([&] { return SwapCount(swaps) >= (uint64_t)WARM_UP_FRAMES; }, START_TIMEOUT_MS)) {
        double cpu = ProcessCpuSeconds(pid), compositor = CompositorCpuSeconds(sway);
        uint64_t frames = SwapCount(swaps);
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double drawn = (double)(SwapCount(swaps) - frames);
        double used = ProcessCpuSeconds(pid) - cpu;
        double compositorUsed = CompositorCpuSeconds(sway) - compositor;
        // The window is meant to be visible throughout, so a run without a single new frame is a
        // failure.
        figures.ok = cpu >= 0 && used >= 0 && drawn > 0;
        figures.framesPerSecond = drawn / elapsed;
        figures.cpuMsPerFrame = drawn > 0 ? 1e3 * used / drawn : 0;
        figures.compositorMsPerFrame = drawn > 0 ? 1e3 * compositorUsed / drawn : 0;
    }
    kill(pid, SIGTERM);
    if (!WaitExit(pid, 5000).finished)
        KillProgram(pid);
    CloseSwapCounter(&swaps);
    return figures;
}

// Takes its own copy because it sorts. An empty list gives 0, and an even number of values gives
// the upper of the middle two: 3 for 1, 2, 3, 4.
static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each median is found separately, so the three figures on a line may come from different runs.
static void Print(const char* name, const std::vector<Figures>& runs)
{
    std::vector<double> fps, cpu, compositor;
    for (const Figures& f : runs) {
        fps.push_back(f.framesPerSecond);
        cpu.push_back(f.cpuMsPerFrame);
        compositor.push_back(f.compositorMsPerFrame);
    }
    std::printf("%-16s %6.1f fps  %6.2f ms CPU/frame  (compositor and XWayland %5.2f ms/frame)"
                "  [%zu runs]\n",
                name, Median(fps), Median(cpu), Median(compositor), runs.size());
}

int main()
{
    SwaySession sway;
    if (!sway.Open(WIDTH, HEIGHT, "default_border none\n")) {
        std::fprintf(stderr, "wayland_bench: no headless sway: %s\n", sway.Log().c_str());
        return 1;
    }
    std::string wirlo = sway.Share(WirloPath());
    std::string counter = sway.Share(SWAP_COUNTER_MODULE);
    if (wirlo.empty() || counter.empty() || sway.XDisplay().empty()) {
        std::fprintf(stderr, "wayland_bench: cannot set the session up\n");
        return 1;
    }
    std::vector<Figures> native, throughX;
    // Alternating spreads a slow drift of the machine's speed over both ways alike.
    for (int run = 0; run < RUNS; ++run) {
        Figures n = Run(sway, wirlo, counter, false);
        Figures x = Run(sway, wirlo, counter, true);
        // Failed runs are left out of the medians; the run count that Print shows tells how many
        // remained.
        if (n.ok)
            native.push_back(n);
        if (x.ok)
            throughX.push_back(x);
    }
    std::printf("-window tiled over a %dx%d output of a headless sway, medians of runs of "
                "%.0f s, alternated:\n",
                WIDTH, HEIGHT, SECONDS);
    Print("native Wayland", native);
    Print("through XWayland", throughX);
    // One good run each way is enough for success.
    return native.empty() || throughX.empty() ? 1 : 0;
}
