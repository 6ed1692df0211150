// The saver on a Wayland compositor, natively against the same build through
// XWayland, in one private headless sway: `wirlo -window` tiled over the
// whole 1024x768 output either way, run after run, alternating, and the
// medians of each. Then `wirlo /s` natively on an output of that mode at
// scale 2, drawn in its device pixels, against the X11 driver on an Xvfb of
// the same size, alternating too. Frames are counted by the swap counter
// preloaded into the saver; CPU comes from /proc, the saver's own and,
// apart, the compositor's with its XWayland.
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

// What pid costs a frame over SECONDS, once it has drawn its first frames;
// the compositor's share where there is one.
static Figures Measure(pid_t pid, const SwapCounter& swaps, SwaySession* sway)
{
    Figures figures = {};
    if (WaitFor([&] { return SwapCount(swaps) >= (uint64_t)WARM_UP_FRAMES; }, START_TIMEOUT_MS)) {
        double cpu = ProcessCpuSeconds(pid), compositor = sway ? CompositorCpuSeconds(*sway) : 0;
        uint64_t frames = SwapCount(swaps);
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double drawn = (double)(SwapCount(swaps) - frames);
        double used = ProcessCpuSeconds(pid) - cpu;
        double compositorUsed = sway ? CompositorCpuSeconds(*sway) - compositor : 0;
        figures.ok = cpu >= 0 && used >= 0 && drawn > 0;
        figures.framesPerSecond = drawn / elapsed;
        figures.cpuMsPerFrame = drawn > 0 ? 1e3 * used / drawn : 0;
        figures.compositorMsPerFrame = drawn > 0 ? 1e3 * compositorUsed / drawn : 0;
    }
    kill(pid, SIGTERM);
    if (!WaitExit(pid, 5000).finished)
        KillProgram(pid);
    return figures;
}

static Figures Run(SwaySession& sway, const std::string& wirlo, const std::string& counter,
                   bool throughX, const char* mode = "-window")
{
    SwapCounter swaps;
    if (!OpenSwapCounter(&swaps) || chown(swaps.path.c_str(), sway.uid, sway.gid) != 0)
        return Figures{};
    std::vector<std::string> argv = {wirlo, mode};
    if (throughX) {
        argv.push_back("-display");
        argv.push_back(sway.XDisplay());
    }
    pid_t pid = sway.Start(argv, {"LD_PRELOAD=" + counter, "WIRLO_SWAP_COUNT=" + swaps.path,
                                  "LP_NUM_THREADS=1"});
    Figures figures = Measure(pid, swaps, &sway);
    CloseSwapCounter(&swaps);
    return figures;
}

// /s of the X11 driver on a private Xvfb.
static Figures RunOnX(const XvfbServer& server)
{
    SwapCounter swaps;
    if (!OpenSwapCounter(&swaps))
        return Figures{};
    std::vector<std::string> env = SwapCounterEnv(swaps);
    env.push_back("LP_NUM_THREADS=1");
    pid_t pid = SpawnProgram({WirloPath(), "/s"}, server.name, env);
    Figures figures = Measure(pid, swaps, nullptr);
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
    for (int run = 0; run < RUNS; ++run) {
        Figures n = Run(sway, wirlo, counter, false);
        Figures x = Run(sway, wirlo, counter, true);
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
    sway.Close();

    // The same device pixels either way: 1024x768, at scale 2 natively.
    SwaySession scaled;
    XvfbServer server;
    if (!scaled.Open(WIDTH, HEIGHT) || !scaled.Command("output HEADLESS-1 scale 2") ||
        !StartXvfb(WIDTH, HEIGHT, &server)) {
        std::fprintf(stderr, "wayland_bench: no scaled sway or no Xvfb: %s\n", scaled.Log().c_str());
        return 1;
    }
    wirlo = scaled.Share(WirloPath());
    counter = scaled.Share(SWAP_COUNTER_MODULE);
    std::vector<Figures> atScale2, onX;
    for (int run = 0; run < RUNS; ++run) {
        Figures n = Run(scaled, wirlo, counter, false, "/s");
        Figures x = RunOnX(server);
        if (n.ok)
            atScale2.push_back(n);
        if (x.ok)
            onX.push_back(x);
    }
    StopXvfb(&server);
    std::printf("/s on %dx%d device pixels, medians of runs of %.0f s, alternated:\n", WIDTH,
                HEIGHT, SECONDS);
    Print("Wayland, scale 2", atScale2);
    Print("X11 driver, Xvfb", onX);
    return native.empty() || throughX.empty() || atScale2.empty() || onX.empty() ? 1 : 0;
}
