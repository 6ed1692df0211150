// The idle watch against its peer on wlroots, swayidle, in one private
// headless sway, run after run, alternating, and the medians of each:
// what each costs while it waits (CPU per second and peak resident memory
// over SECONDS, after a second to settle), and how long after the user's
// last key the saver presents its first frame, `wirlo -idle N` against
// `swayidle timeout N 'wirlo /s'`, both running the same saver.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/bench_clock.h"
#include "tests/support/sway_session.h"

constexpr int RUNS = 5;
constexpr double SECONDS = 5;
constexpr double SETTLE_SECONDS = 1;
constexpr int IDLE_SECONDS = 2;
constexpr int START_TIMEOUT_MS = 30000;

using Clock = std::chrono::steady_clock;

struct Waiting {
    bool ok;
    double cpuMsPerSecond, peakKib;
};

struct Latency {
    bool ok;
    double ms;
};

static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

static void End(pid_t pid)
{
    kill(pid, SIGTERM);
    if (!WaitExit(pid, 5000).finished)
        KillProgram(pid);
}

// A watcher that will not fire within the run: what it costs to wait.
static Waiting MeasureWaiting(SwaySession& sway, const std::vector<std::string>& argv)
{
    Waiting w = {};
    pid_t pid = sway.Start(argv);
    std::this_thread::sleep_for(std::chrono::duration<double>(SETTLE_SECONDS));
    double cpu = ProcessCpuSeconds(pid);
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    double used = ProcessCpuSeconds(pid) - cpu;
    long peak = PeakRssKib(pid);
    w.ok = cpu >= 0 && used >= 0 && peak > 0;
    w.cpuMsPerSecond = 1e3 * used / elapsed;
    w.peakKib = (double)peak;
    End(pid);
    return w;
}

// From a key typed to the saver's first frame, with argv watching for
// IDLE_SECONDS; every saver it runs counts its frames.
static Latency MeasureLatency(SwaySession& sway, const std::vector<std::string>& argv,
                              const std::string& counter)
{
    Latency l = {};
    SwapCounter swaps;
    if (!OpenSwapCounter(&swaps) || chown(swaps.path.c_str(), sway.uid, sway.gid) != 0)
        return l;
    pid_t pid = sway.Start(argv, {"LD_PRELOAD=" + counter, "WIRLO_SWAP_COUNT=" + swaps.path,
                                  "LP_NUM_THREADS=1"});
    // Both have set their timers up well before this key.
    std::this_thread::sleep_for(std::chrono::duration<double>(SETTLE_SECONDS));
    auto typed = Clock::now();
    if (sway.TypeKey("Shift_L") &&
        WaitFor([&] { return SwapCount(swaps) > 0; }, IDLE_SECONDS * 1000 + START_TIMEOUT_MS)) {
        l.ok = true;
        l.ms = std::chrono::duration<double, std::milli>(Clock::now() - typed).count();
    }
    End(pid);
    // swayidle's saver is not its child to end: a key ends it, as a user's;
    // it has ended once it draws no more.
    sway.TypeKey("Shift_L");
    uint64_t last = SwapCount(swaps);
    auto since = Clock::now();
    WaitFor(
        [&] {
            if (SwapCount(swaps) != last) {
                last = SwapCount(swaps);
                since = Clock::now();
            }
            return Clock::now() - since > std::chrono::milliseconds(330);
        },
        5000);
    CloseSwapCounter(&swaps);
    return l;
}

int main()
{
    SwaySession sway;
    if (!sway.Open(1024, 768, "default_border none\n")) {
        std::fprintf(stderr, "idle_bench: no headless sway: %s\n", sway.Log().c_str());
        return 1;
    }
    std::string wirlo = sway.Share(WirloPath());
    std::string counter = sway.Share(SWAP_COUNTER_MODULE);
    if (wirlo.empty() || counter.empty() || !OnPath("swayidle")) {
        std::fprintf(stderr, "idle_bench: needs the build's wirlo and swayidle\n");
        return 1;
    }
    const std::string idle = std::to_string(IDLE_SECONDS);
    const std::vector<std::string> watchWaits = {wirlo, "-idle", "3600"};
    const std::vector<std::string> swayidleWaits = {"swayidle", "-w", "timeout", "3600", "true"};
    const std::vector<std::string> watchRuns = {wirlo, "-idle", idle};
    const std::vector<std::string> swayidleRuns = {"swayidle", "-w", "timeout", idle,
                                                   wirlo + " /s"};
    std::vector<double> cpu[2], peak[2], latency[2];
    for (int run = 0; run < RUNS; ++run) {
        Waiting w[2] = {MeasureWaiting(sway, watchWaits), MeasureWaiting(sway, swayidleWaits)};
        Latency l[2] = {MeasureLatency(sway, watchRuns, counter),
                        MeasureLatency(sway, swayidleRuns, counter)};
        for (int i = 0; i < 2; ++i) {
            if (w[i].ok) {
                cpu[i].push_back(w[i].cpuMsPerSecond);
                peak[i].push_back(w[i].peakKib);
            }
            if (l[i].ok)
                latency[i].push_back(l[i].ms);
        }
    }
    std::printf("waiting in a headless sway, %.0f s after %.0f s to settle; then the saver's "
                "first frame after %d s idle; medians of %d runs, alternated:\n",
                SECONDS, SETTLE_SECONDS, IDLE_SECONDS, RUNS);
    const char* names[2] = {"wirlo -idle", "swayidle"};
    for (int i = 0; i < 2; ++i)
        std::printf("%-12s %7.3f ms CPU/s waiting  %7.0f KiB peak  %7.0f ms key to first frame"
                    "  [%zu/%zu runs]\n",
                    names[i], Median(cpu[i]), Median(peak[i]), Median(latency[i]), cpu[i].size(),
                    latency[i].size());
    return 0;
}
