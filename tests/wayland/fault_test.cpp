// build/wirlo natively on a private headless sway, at the edges a user's
// session can put it on: a standard descriptor named as the compositor's
// connection, a keymap that does not compile, an address-space limit, a
// compositor that never answers or stops, a broken environment. Each row
// says how it is started, what is done to it, and how it must end, with the
// whole of what it says on stderr (Mesa's own lines left out).
// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/sway_session.h"
#include "tests/support/x_fixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A signal's orderly end has a deadline of a second, after which the
// process ends by the signal whatever it is doing; an end within half of
// it is no deadline's.
constexpr int IN_ORDER_MS = 500;
// A Wayland socket that takes connections and never answers them.
const char* const SILENT_DISPLAY = "silent-0";

// stderr without Mesa's own lines ("libEGL warning: ...", and the empty
// line its loader's message ends with).
std::string WirloLines(const std::string& err)
{
    std::istringstream lines(err);
    std::string kept, line;
    while (std::getline(lines, line))
        if (!line.empty() && line.rfind("libEGL", 0) != 0 && line.rfind("libGL", 0) != 0)
            kept += line + "\n";
    return kept;
}

class NativeFault;

struct Fault {
    const char* name;
    std::vector<std::string> launcher;  // what runs wirlo: env, prlimit
    std::vector<std::string> args;
    bool keymapRefused;                 // every keymap the saver is sent fails to compile
    std::function<bool(NativeFault&)> act;  // once started; null: nothing
    bool signalled;
    int code;
    const char* says;
    int withinMs;  // from the last of what was done
};

void PrintTo(const Fault& fault, std::ostream* out)
{
    *out << fault.name;
}

class NativeFault : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override
    {
        // No borders or title bars: a tiled window is the whole output, as
        // the picture of the knot wants it.
        ASSERT_TRUE(sway.Open(1024, 768, "default_border none\n")) << sway.Log();
        wirlo = sway.Share(WirloPath());
        swapCounter = sway.Share(SWAP_COUNTER_MODULE);
        keymapRefuser = sway.Share(KEYMAP_REFUSER_MODULE);
        seatKeys = sway.Share(SEAT_KEYS_PROGRAM);
        ASSERT_FALSE(wirlo.empty() || swapCounter.empty() || keymapRefuser.empty() ||
                     seatKeys.empty());
        ASSERT_TRUE(OpenSwapCounter(&swaps));
        ASSERT_EQ(chown(swaps.path.c_str(), sway.uid, sway.gid), 0);
        ASSERT_TRUE(ListenSilently());
    }

    void TearDown() override
    {
        // A stopped compositor cannot end.
        if (sway.sway > 0)
            kill(sway.sway, SIGCONT);
        sway.Close();
        CloseSwapCounter(&swaps);
        if (silent >= 0)
            close(silent);
        if (accepted >= 0)
            close(accepted);
    }

    // The socket is made and listened on, and so takes connections, but
    // nothing is ever read from it or written to it.
    bool ListenSilently()
    {
        std::string path = sway.runtimeDir + "/" + SILENT_DISPLAY;
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        path.copy(address.sun_path, path.size());
        silent = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        return silent >= 0 && bind(silent, (sockaddr*)&address, sizeof address) == 0 &&
               chmod(path.c_str(), 0777) == 0 && listen(silent, 4) == 0;
    }

public:
    // Until the saver has connected to the silent socket.
    bool WaitForSilentConnection()
    {
        return WaitFor(
            [&] {
                accepted = accept4(silent, nullptr, nullptr, SOCK_CLOEXEC);
                return accepted >= 0;
            },
            START_TIMEOUT_MS);
    }

    bool WaitForKnot()
    {
        Picture picture;
        return WaitFor([&] { return sway.Screenshot(&picture) && ShowsKnot(picture); },
                       START_TIMEOUT_MS);
    }

    // Until two frames more than now: everything sent before has been read.
    bool WaitForTwoNewFrames()
    {
        uint64_t now = SwapCount(swaps);
        return WaitFor([&] { return SwapCount(swaps) > now + 1; }, START_TIMEOUT_MS);
    }

    // Keys by the kernel's codes, as a keyboard with the US layout sends them.
    bool TypeKeys(const std::vector<int>& keys)
    {
        std::vector<std::string> argv = {seatKeys};
        for (int key : keys)
            argv.push_back(std::to_string(key));
        ExitResult result = sway.Run(argv);
        return result.finished && !result.signalled && result.code == 0;
    }

    pid_t Start(const Fault& fault)
    {
        std::string preload = swapCounter + (fault.keymapRefused ? ":" + keymapRefuser : "");
        std::vector<std::string> argv = fault.launcher;
        argv.push_back(wirlo);
        argv.insert(argv.end(), fault.args.begin(), fault.args.end());
        saver = sway.Start(argv, {"LD_PRELOAD=" + preload, "WIRLO_SWAP_COUNT=" + swaps.path});
        return saver;
    }

    SwaySession sway;
    SwapCounter swaps;
    std::string wirlo, swapCounter, keymapRefuser, seatKeys;
    int silent = -1, accepted = -1;
    pid_t saver = 0;
};

// Another key first, which must end nothing, then one that closes.
std::function<bool(NativeFault&)> OtherKeyThen(int closeKey)
{
    return [closeKey](NativeFault& f) {
        return f.WaitForKnot() && f.TypeKeys({KEY_A}) && f.WaitForTwoNewFrames() &&
               !WaitExit(f.saver, 0).finished && f.TypeKeys({closeKey});
    };
}

// The compositor stopped (SIGSTOP) while the saver draws, and the saver
// left until it waits for nothing but what it polls: inside Mesa's swap for
// a buffer the compositor never gives back, or in its own loop. Then SIGTERM.
bool StopCompositorThenTerminate(NativeFault& f)
{
    return f.WaitForKnot() && kill(f.sway.sway, SIGSTOP) == 0 &&
           WaitFor([&] { return SleepsWithNoTimeout(f.saver); }, START_TIMEOUT_MS) &&
           kill(f.saver, SIGTERM) == 0;
}

bool TerminateWhileUnanswered(NativeFault& f)
{
    return f.WaitForSilentConnection() && kill(f.saver, SIGTERM) == 0;
}

const std::vector<std::string> SILENT = {"env", std::string("WAYLAND_DISPLAY=") + SILENT_DISPLAY};

const Fault FAULTS[] = {
    // libwayland would take stderr as its connection and close it, and the
    // X connection would then take its number: no line would be seen.
    {"StderrAsTheWaylandSocket", {"env", "WAYLAND_SOCKET=2"}, {"/s"}, false, nullptr, false, 1,
     "wirlo: $WAYLAND_SOCKET is 2, a standard descriptor (stdin, stdout or stderr), not a "
     "connection to a compositor\n",
     EXIT_TIMEOUT_MS},
    {"KeymapThatFailsToCompileQ", {}, {"-window"}, true, OtherKeyThen(KEY_Q), false, 0, "",
     EXIT_TIMEOUT_MS},
    {"KeymapThatFailsToCompileEscape", {}, {"-window"}, true, OtherKeyThen(KEY_ESC), false, 0,
     "", EXIT_TIMEOUT_MS},
    // As the GLX side says it.
    {"AddressSpaceLimit", {"prlimit", "--as=" + std::to_string(200 << 20)}, {"/s"}, false,
     nullptr, false, 255,
     "wirlo: no OpenGL context: the GL library could not load its driver within the "
     "address-space limit of 200 MB (RLIMIT_AS, ulimit -v)\n",
     EXIT_TIMEOUT_MS},
    {"CompositorThatNeverAnswers", SILENT, {"/s"}, false, nullptr, false, 1,
     "wirlo: the Wayland compositor \"silent-0\" did not answer within 5 s\n", EXIT_TIMEOUT_MS},
    {"SignalWhileTheCompositorHasNotAnswered", SILENT, {"-window"}, false,
     TerminateWhileUnanswered, true, SIGTERM, "", IN_ORDER_MS},
    // libwayland's own line, "error: XDG_RUNTIME_DIR is invalid...", is the reason.
    {"LibwaylandsReason", {"env", "-u", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY=wayland-1"}, {"/s"}, false, nullptr, false, 1,
     "wirlo: cannot connect to the Wayland compositor \"wayland-1\": XDG_RUNTIME_DIR is "
     "invalid or not set in the environment\n",
     EXIT_TIMEOUT_MS},
    {"StoppedCompositorFullScreen", {}, {"/s"}, false, StopCompositorThenTerminate, true,
     SIGTERM, "", IN_ORDER_MS},
    {"StoppedCompositorOwnWindow", {}, {"-window"}, false, StopCompositorThenTerminate, true,
     SIGTERM, "", IN_ORDER_MS},
};

TEST_P(NativeFault, EndsAsItShould)
{
    const Fault& fault = GetParam();
    ASSERT_GT(Start(fault), 0);
    if (fault.act) {
        ASSERT_TRUE(fault.act(*this)) << sway.Output(saver).err;
    }
    ExitResult result = WaitExit(saver, fault.withinMs);
    ASSERT_TRUE(result.finished) << "still running " << fault.withinMs << " ms after";
    EXPECT_EQ(result.signalled, fault.signalled);
    EXPECT_EQ(result.code, fault.code);
    std::string err = sway.Output(saver).err;
    EXPECT_EQ(WirloLines(err), fault.says) << err;
}

INSTANTIATE_TEST_SUITE_P(Faults, NativeFault, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
