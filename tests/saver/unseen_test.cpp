// build/wirlo where no one can see it: its host unmapped, an ancestor of the
// host unmapped or iconified, the screen covered. It must present no frames
// and sleep meanwhile, and present them again, with the knot, as soon as it
// can be seen. Frames are counted by the swap counter preloaded into it.
#include "tests/support/saver_session.h"
#include "tests/support/x_tree.h"

#include <X11/Xatom.h>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <functional>
#include <thread>

namespace {

constexpr int HOST_WIDTH = 320, HOST_HEIGHT = 240;
constexpr double HELD_SECONDS = 1;
constexpr double MAX_HELD_CORE_SHARE = 0.02;
constexpr int RESUME_MS = 100;
// Ten frame periods without a frame: the saver has stopped drawing.
constexpr int QUIET_MS = 330;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Unseen : public SaverSession {
public:
    void SetUp() override
    {
        SaverSession::SetUp();
        ASSERT_TRUE(OpenSwapCounter(&swaps));
        saverEnv = SwapCounterEnv(swaps);
    }

    void TearDown() override
    {
        SaverSession::TearDown();
        CloseSwapCounter(&swaps);
    }

    uint64_t Frames() { return SwapCount(swaps); }

    // The saver in a host 320x240 inside a plain top-level, named so that
    // a window manager has something to frame.
    void StartHosted()
    {
        topLevel = CreateHostWindow(display, 100, 100, HOST_WIDTH, HOST_HEIGHT);
        host = XCreateSimpleWindow(display, topLevel, 0, 0, HOST_WIDTH, HOST_HEIGHT, 0, 0,
                                   BlackPixel(display, DefaultScreen(display)));
        XMapWindow(display, host);
        XSync(display, False);
        StartSaver({"/p", std::to_string(host)});
        shown = host;
        ASSERT_TRUE(WaitForKnotIn(host));
    }

    void StartFullScreen()
    {
        StartSaver({"/s"});
        WaitForFullScreenKnot();
        shown = DefaultRootWindow(display);
    }

    void StartDesktop()
    {
        StartSaver({"-root"});
        shown = DefaultRootWindow(display);
        ASSERT_TRUE(WaitForKnotIn(shown));
    }

    // Openbox, started after the saver, frames the host's top-level: the
    // saver must learn of the ancestors it gains.
    // Without its iconify animation, whose shrinking frame hides the window
    // for a while after it is mapped again.
    void StartWindowManager()
    {
        std::string config = BuildDir() + "/unseen-openbox-rc.xml";
        FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                   "<theme><animateIconify>no</animateIconify></theme></openbox_config>\n",
                   f);
        std::fclose(f);
        Start({"openbox", "--sm-disable", "--config-file", config});
        Window root = DefaultRootWindow(display);
        ASSERT_TRUE(WaitFor([&] { return ParentOf(display, topLevel) != root; }, startTimeoutMs))
            << "openbox did not frame the top-level";
        ASSERT_TRUE(WaitFor([&] { return Viewable(topLevel); }, startTimeoutMs));
    }

    bool Viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    // An override-redirect white window over the whole screen.
    void Cover()
    {
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
        cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, serverWidth, serverHeight,
                              0, CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, cover);
        XSync(display, False);
    }

    bool WaitForFrames(uint64_t beyond, int timeoutMs)
    {
        return WaitFor([&] { return Frames() > beyond; }, timeoutMs);
    }

    // Until no frame came for QUIET_MS.
    bool WaitForQuiet()
    {
        uint64_t last = Frames();
        auto since = Clock::now();
        return WaitFor(
            [&] {
                if (Frames() != last) {
                    last = Frames();
                    since = Clock::now();
                }
                return MsSince(since) >= QUIET_MS;
            },
            startTimeoutMs);
    }

    // Milliseconds from now to the first frame after frame number after,
    // read as often as the clock allows; -1 if none within timeoutMs.
    double MsToFrameAfter(uint64_t after, int timeoutMs)
    {
        auto start = Clock::now();
        while (MsSince(start) < timeoutMs) {
            if (Frames() > after)
                return MsSince(start);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return -1;
    }

    // Held: asleep with nothing to wake it but news, and for HELD_SECONDS
    // after that no frame and next to no CPU.
    void ExpectHeld()
    {
        ASSERT_TRUE(WaitForQuiet()) << "frames go on while no one can see them";
        ASSERT_TRUE(WaitFor([&] { return SleepsWithNoTimeout(saver); }, startTimeoutMs))
            << "the saver still wakes for something; " << Describe(shown);
        uint64_t frames = Frames();
        double cpu = ProcessCpuSeconds(saver);
        auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(HELD_SECONDS));
        double seconds = MsSince(start) / 1000;
        double used = ProcessCpuSeconds(saver) - cpu;
        ASSERT_GE(cpu, 0);
        EXPECT_LT(used / seconds, MAX_HELD_CORE_SHARE) << used << " s of CPU in " << seconds << " s";
        EXPECT_EQ(Frames(), frames) << "frames presented while no one could see them";
        EXPECT_TRUE(SleepsWithNoTimeout(saver)) << "woke up while held";
    }

    // Shown again: a frame within RESUME_MS of the host being mapped (a
    // window manager may take its time over the request) or the cover
    // gone, and the knot on screen.
    void ExpectResumes(const std::function<void()>& reveal)
    {
        uint64_t frames = Frames();
        reveal();
        XSync(display, False);
        auto start = Clock::now();
        while (host && !Viewable(host) && MsSince(start) < startTimeoutMs)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        double ms = MsToFrameAfter(frames, EXIT_TIMEOUT_MS);
        ASSERT_GE(ms, 0) << "no frame after the window could be seen again";
        EXPECT_LE(ms, RESUME_MS);
        // The frame after the first is under way only once the first went
        // to the server.
        ASSERT_TRUE(WaitForFrames(frames + 1, EXIT_TIMEOUT_MS));
        Picture picture;
        ASSERT_TRUE(ReadWindow(display, shown, &picture));
        EXPECT_TRUE(ShowsKnot(picture)) << CountLit(picture) << " lit pixels";
    }

    SwapCounter swaps;
    Window topLevel = 0, host = 0, cover = 0, shown = 0;
};

// The host itself, or the plain top-level it is in, unmapped and mapped again.
struct UnmappedCase {
    const char* name;
    Window Unseen::*window;
};

const UnmappedCase UNMAPPED_CASES[] = {
    {"Host", &Unseen::host},
    {"HostsTopLevel", &Unseen::topLevel},
};

void PrintTo(const UnmappedCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnseenUnmapped : public Unseen, public ::testing::WithParamInterface<UnmappedCase> {};

TEST_P(UnseenUnmapped, HoldsTheFrames)
{
    StartHosted();
    Window window = this->*GetParam().window;
    XUnmapWindow(display, window);
    XSync(display, False);
    ExpectHeld();
    ExpectResumes([&] { XMapWindow(display, window); });
}

INSTANTIATE_TEST_SUITE_P(Windows, UnseenUnmapped, ::testing::ValuesIn(UNMAPPED_CASES),
                         [](const ::testing::TestParamInfo<UnmappedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Unseen, HostsTopLevelIconifiedByAWindowManagerHoldsTheFrames)
{
    StartHosted();
    StartWindowManager();
    ASSERT_TRUE(XIconifyWindow(display, topLevel, DefaultScreen(display)));
    XSync(display, False);
    ASSERT_TRUE(WaitFor([&] { return !Viewable(host); }, startTimeoutMs));
    ExpectHeld();
    // What a task bar does to bring it back.
    ExpectResumes([&] { XMapWindow(display, topLevel); });
}

// What some window managers do to hide a window (on another desktop, say):
// frame its top-level after the saver started, then unmap only the frame,
// an ancestor the saver can learn of only from the reparenting.
TEST_F(Unseen, HostsNewFrameUnmappedHoldsTheFrames)
{
    StartHosted();
    Window frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 50, 50,
                                       HOST_WIDTH + 20, HOST_HEIGHT + 20, 0, 0, 0);
    XReparentWindow(display, topLevel, frame, 10, 10);
    XMapWindow(display, frame);
    XSync(display, False);
    ASSERT_TRUE(WaitFor([&] { return Viewable(host); }, startTimeoutMs));
    ASSERT_TRUE(WaitForFrames(Frames() + 2, startTimeoutMs)) << "no frames once framed";
    XUnmapWindow(display, frame);
    XSync(display, False);
    ExpectHeld();
    ExpectResumes([&] { XMapWindow(display, frame); });
}

// The full screen, and -root on the desktop, which lies beneath every other
// window: one that covers it hides it as a cover hides the full screen.
struct CoveredCase {
    const char* name;
    void (Unseen::*start)();
};

const CoveredCase COVERED_CASES[] = {
    {"FullScreen", &Unseen::StartFullScreen},
    {"Desktop", &Unseen::StartDesktop},
};

void PrintTo(const CoveredCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnseenCovered : public Unseen, public ::testing::WithParamInterface<CoveredCase> {};

TEST_P(UnseenCovered, HoldsTheFrames)
{
    ASSERT_NO_FATAL_FAILURE((this->*GetParam().start)());
    Cover();
    ExpectHeld();
    ExpectResumes([&] { XUnmapWindow(display, cover); });
}

INSTANTIATE_TEST_SUITE_P(Screens, UnseenCovered, ::testing::ValuesIn(COVERED_CASES),
                         [](const ::testing::TestParamInfo<CoveredCase>& info) {
                             return std::string(info.param.name);
                         });

// Held is still running: whatever ends the preview ends it as before, the
// host's end with 0 and a daemon's SIGTERM by that signal.
TEST_F(Unseen, HeldPreviewEndsCleanly)
{
    const struct {
        const char* name;
        bool destroyHost;  // or SIGTERM
        bool signalled;
        int code;
    } cases[] = {
        {"host destroyed", true, false, 0},
        {"SIGTERM", false, true, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartHosted();
        XUnmapWindow(display, topLevel);
        XSync(display, False);
        ASSERT_TRUE(WaitForQuiet());
        if (c.destroyHost)
            XDestroyWindow(display, topLevel);
        else
            kill(saver, SIGTERM);
        XSync(display, False);
        ExitResult result = WaitSaverExit();
        ASSERT_TRUE(result.finished) << "still running";
        EXPECT_EQ(result.signalled, c.signalled);
        EXPECT_EQ(result.code, c.code);
        if (!c.destroyHost)
            XDestroyWindow(display, topLevel);
        XSync(display, False);
    }
}

}  // namespace
