// build/wirlo on a Wayland compositor of its own, natively: a private
// headless sway (tests/support/sway_session.h), whose seat has a keyboard
// and a pointer for the whole test, so that keys typed and the cursor moved
// reach the client with the focus as a user's would.
// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/sway_session.h"
#include "tests/support/x_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;
// The frame both drivers are stopped at: past the start, where nothing
// but its number decides what is drawn.
constexpr int COMPARED_FRAME = 12;
constexpr double HELD_SECONDS = 1;
constexpr double MAX_HELD_CORE_SHARE = 0.02;
// Ten frame periods without a frame: the saver has stopped drawing.
constexpr int QUIET_MS = 330;
const char* const LOST_LINE = "wirlo: lost the connection to the Wayland compositor\n";

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A process that stopped itself (the frame stopper) shows "T" in its state.
bool Stopped(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
}

// Where a window of app_id "wirlo" is on the output, from sway's tree.
bool WindowRect(SwaySession& sway, SwayRect* rect)
{
    const nlohmann::json tree = sway.QueryJson("get_tree");
    const nlohmann::json* window = FindSwayNode(tree, "app_id", "wirlo");
    return window && RectOf(*window, rect);
}

// The lit pixels' bounding box.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Box LitBox(const Picture& picture)
{
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (IsColourful(picture.At(x, y))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class Native : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No borders or title bars: a tiled window is the whole output.
        ASSERT_TRUE(sway.Open(WIDTH, HEIGHT,
                              "default_border none\ndefault_floating_border none\n"
                              "output HEADLESS-2 resolution 1024x768 position 1024 0\n"))
            << sway.Log();
        wirlo = sway.Share(WirloPath());
        frameStop = sway.Share(FRAME_STOP_MODULE);
        swapCounter = sway.Share(SWAP_COUNTER_MODULE);
        ASSERT_FALSE(wirlo.empty() || frameStop.empty() || swapCounter.empty());
    }

    void TearDown() override
    {
        sway.Close();
        CloseSwapCounter(&swaps);
    }

    // build/wirlo in the session, natively, with its frames counted.
    pid_t StartWirlo(const std::vector<std::string>& args, std::vector<std::string> env = {})
    {
        if (swaps.path.empty()) {
            EXPECT_TRUE(OpenSwapCounter(&swaps));
            EXPECT_EQ(chown(swaps.path.c_str(), sway.uid, sway.gid), 0);
        }
        env.push_back("LD_PRELOAD=" + swapCounter);
        env.push_back("WIRLO_SWAP_COUNT=" + swaps.path);
        std::vector<std::string> argv = {wirlo};
        argv.insert(argv.end(), args.begin(), args.end());
        saver = sway.Start(argv, env);
        return saver;
    }

    uint64_t Frames() { return SwapCount(swaps); }

    bool WaitForFrames(uint64_t beyond, int timeoutMs = START_TIMEOUT_MS)
    {
        return WaitFor([&] { return Frames() > beyond; }, timeoutMs);
    }

    // Until two frames more than now: everything sent before has been read.
    bool WaitForTwoNewFrames() { return WaitForFrames(Frames() + 1); }

    bool WaitForKnot()
    {
        Picture picture;
        return WaitFor([&] { return sway.Screenshot(&picture) && ShowsKnot(picture); },
                       START_TIMEOUT_MS);
    }

    // The window is sway's, mapped and with the knot in it.
    bool WaitForWindow(const char* title)
    {
        return WaitFor(
                   [&] {
                       const nlohmann::json tree = sway.QueryJson("get_tree");
                       return FindSwayNode(tree, "name", title) != nullptr;
                   },
                   START_TIMEOUT_MS) &&
               WaitForKnot();
    }

    ExitResult WaitSaverExit() { return WaitExit(saver, EXIT_TIMEOUT_MS); }

    SwaySession sway;
    SwapCounter swaps;
    std::string wirlo, frameStop, swapCounter;
    pid_t saver = 0;
};

TEST_F(Native, FullScreenShowsTheFrameTheX11DriverShowsOverTheWholeOutput)
{
    std::vector<std::string> stopAt = {"LP_NUM_THREADS=1",
                                       "WIRLO_STOP_AT_FRAME=" + std::to_string(COMPARED_FRAME)};
    XSession x;
    ASSERT_TRUE(x.Open(WIDTH, HEIGHT));
    std::vector<std::string> xEnv = stopAt;
    xEnv.push_back("LD_PRELOAD=" FRAME_STOP_MODULE);
    pid_t onX = x.StartSaver({"/s"}, xEnv);
    ASSERT_TRUE(WaitFor([&] { return Stopped(onX); }, START_TIMEOUT_MS));
    Picture fromX;
    ASSERT_TRUE(ReadScreen(x.display, &fromX));
    ASSERT_TRUE(ShowsKnot(fromX));

    std::vector<std::string> env = stopAt;
    env.push_back("LD_PRELOAD=" + frameStop);
    std::vector<std::string> argv = {wirlo, "/s"};
    saver = sway.Start(argv, env);
    ASSERT_TRUE(WaitFor([&] { return Stopped(saver); }, START_TIMEOUT_MS));
    // The compositor shows the frame with its next repaint.
    Picture native;
    bool same = WaitFor(
        [&] { return sway.Screenshot(&native) && CountDifferent(native, fromX) == 0; },
        START_TIMEOUT_MS);
    EXPECT_TRUE(same) << CountDifferent(native, fromX) << " pixels differ of "
                      << native.width << "x" << native.height;
    kill(onX, SIGCONT);
    kill(saver, SIGCONT);
}

// Part of a picture.
Picture Crop(const Picture& picture, int left, int width)
{
    Picture part;
    part.width = width;
    part.height = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = left; x < left + width; ++x)
            part.pixels.push_back(picture.At(x, y));
    return part;
}

TEST_F(Native, FullScreenCoversASecondOutputBlack)
{
    ASSERT_TRUE(sway.Command("create_output"));
    ASSERT_TRUE(WaitFor(
        [&] {
            const nlohmann::json outputs = sway.QueryJson("get_outputs");
            const nlohmann::json* second = FindSwayNode(outputs, "name", "HEADLESS-2");
            SwayRect rect;
            return second && RectOf(*second, &rect) && rect == SwayRect{1024, 0, 1024, 768};
        },
        START_TIMEOUT_MS))
        << sway.Query("get_outputs");
    StartWirlo({"/s"});
    // The knot on the output sway picked, and black on the other, where
    // sway's grey desktop was; the cursor may still show there.
    Picture picture, first, second;
    auto blackBut = [](const Picture& p) { return CountLit(p) < WIDTH * HEIGHT / 100; };
    bool covered = WaitFor(
        [&] {
            if (!sway.Screenshot(&picture) || picture.width != 2 * WIDTH)
                return false;
            first = Crop(picture, 0, WIDTH);
            second = Crop(picture, WIDTH, WIDTH);
            return (ShowsKnot(first) && blackBut(second)) || (ShowsKnot(second) && blackBut(first));
        },
        START_TIMEOUT_MS);
    EXPECT_TRUE(covered) << picture.width << "x" << picture.height << ": " << CountLit(first)
                         << " and " << CountLit(second) << " lit pixels on the outputs";
}

struct InputCase {
    const char* name;
    std::function<bool(SwaySession&)> act;
    bool ends;
};

const InputCase INPUT_CASES[] = {
    {"Key", [](SwaySession& s) { return s.TypeKey("a"); }, true},
    {"Button", [](SwaySession& s) { return s.ClickButton("button1"); }, true},
    {"MovePastThreshold", [](SwaySession& s) { return s.MoveCursor(4, 1); }, true},
    {"MoveWithinThreshold", [](SwaySession& s) { return s.MoveCursor(3, 1); }, false},
};

void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

class NativeInput : public Native, public ::testing::WithParamInterface<InputCase> {};

TEST_P(NativeInput, FullScreenEndsWithZeroOnlyOnUserInput)
{
    // The window appears under the pointer: a move before it is none.
    ASSERT_TRUE(sway.SetCursor(WIDTH / 2, HEIGHT / 2));
    StartWirlo({"/s"});
    ASSERT_TRUE(WaitForWindow("Screen Saver"));
    ASSERT_TRUE(WaitForTwoNewFrames());
    ASSERT_TRUE(GetParam().act(sway));
    if (GetParam().ends) {
        ExitResult result = WaitSaverExit();
        ASSERT_TRUE(result.finished);
        EXPECT_FALSE(result.signalled);
        EXPECT_EQ(result.code, 0);
    } else {
        ASSERT_TRUE(WaitForTwoNewFrames());
        EXPECT_FALSE(WaitExit(saver, 0).finished);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeInput, ::testing::ValuesIn(INPUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Native, OwnWindowShowsTheKnotAndFollowsAResize)
{
    StartWirlo({"-window"});
    ASSERT_TRUE(WaitForWindow("Wirlo"));
    ASSERT_TRUE(sway.Command("[app_id=wirlo] floating enable, resize set 400 300"));
    SwayRect rect = {};
    ASSERT_TRUE(WaitFor(
        [&] { return WindowRect(sway, &rect) && rect.width == 400 && rect.height == 300; },
        START_TIMEOUT_MS));
    const int x = rect.x, y = rect.y, width = rect.width, height = rect.height;
    // The knot, drawn for the new size, is centred in the window and well
    // inside it, in a frame drawn once the new size was told.
    ASSERT_TRUE(WaitForTwoNewFrames());
    Picture picture;
    ASSERT_TRUE(sway.Screenshot(&picture));
    Box box = LitBox(picture);
    int centreX = (box.left + box.right) / 2, centreY = (box.top + box.bottom) / 2;
    // Drawn for another size, the knot would be cut off at the window's edges.
    bool inside = box.right >= 0 && box.left > x && box.right < x + width - 1 && box.top > y &&
                  box.bottom < y + height - 1 && std::abs(centreX - (x + width / 2)) < width / 8 &&
                  std::abs(centreY - (y + height / 2)) < height / 8;
    EXPECT_TRUE(inside) << "knot at " << box.left << "," << box.top << "-" << box.right << ","
                        << box.bottom << ", window at " << x << "," << y << " " << width << "x"
                        << height;
}

struct CloseCase {
    const char* name;
    std::function<bool(SwaySession&)> act;
};

const CloseCase CLOSE_CASES[] = {
    {"Q", [](SwaySession& s) { return s.TypeKey("q"); }},
    {"Escape", [](SwaySession& s) { return s.TypeKey("Escape"); }},
    {"CompositorsClose", [](SwaySession& s) { return s.Command("[app_id=wirlo] kill"); }},
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class NativeClose : public Native, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(NativeClose, OwnWindowEndsWithZero)
{
    StartWirlo({"-window"});
    ASSERT_TRUE(WaitForWindow("Wirlo"));
    // Other keys end nothing.
    ASSERT_TRUE(sway.TypeKey("a"));
    ASSERT_TRUE(WaitForTwoNewFrames());
    ASSERT_FALSE(WaitExit(saver, 0).finished);
    ASSERT_TRUE(GetParam().act(sway));
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeClose, ::testing::ValuesIn(CLOSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class NativeModes : public Native, public ::testing::WithParamInterface<const char*> {};

TEST_P(NativeModes, SigtermEndsItByTheSignal)
{
    StartWirlo({GetParam()});
    ASSERT_TRUE(WaitForKnot());
    ASSERT_EQ(kill(saver, SIGTERM), 0);
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.code, SIGTERM);
}

TEST_P(NativeModes, ALostCompositorEndsItWithOneAfterOneLine)
{
    StartWirlo({GetParam()});
    ASSERT_TRUE(WaitForKnot());
    sway.KillCompositor();
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(sway.Output(saver).err, LOST_LINE);
}

TEST_P(NativeModes, NoEglEndsItWith255AfterOneLine)
{
    // libglvnd finds no EGL vendor library: no display can be initialized.
    StartWirlo({GetParam()}, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent"});
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.code, 255);
    std::string err = sway.Output(saver).err;
    EXPECT_EQ(err.rfind("wirlo: EGL cannot be initialized on the Wayland display", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Asleep with no timeout, only the signal pipe can wake it.
TEST_F(Native, SigtermEndsItWhileUnseen)
{
    StartWirlo({"-window"});
    ASSERT_TRUE(WaitForWindow("Wirlo"));
    ASSERT_TRUE(sway.Command("[app_id=wirlo] move container to workspace 2"));
    ASSERT_TRUE(WaitFor([&] { return SleepsWithNoTimeout(saver); }, START_TIMEOUT_MS));
    ASSERT_EQ(kill(saver, SIGTERM), 0);
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.code, SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Modes, NativeModes, ::testing::Values("/s", "-window"),
                         [](const auto& info) {
                             return std::string(info.param[1] == 's' ? "FullScreen" : "OwnWindow");
                         });

class NeedsX : public Native, public ::testing::WithParamInterface<std::vector<std::string>> {};

// With no X display in the session, what names or needs X windows says so.
TEST_P(NeedsX, SaysSoInOneLineAndEndsWithOne)
{
    std::vector<std::string> argv = {wirlo};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    ProgramOutput output;
    ExitResult result = sway.Run(argv, EXIT_TIMEOUT_MS, &output);
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(output.err.rfind("wirlo: $DISPLAY is not set, and this needs an X display", 0), 0u)
        << output.err;
    EXPECT_EQ(std::count(output.err.begin(), output.err.end(), '\n'), 1) << output.err;
}

INSTANTIATE_TEST_SUITE_P(Modes, NeedsX,
                         ::testing::Values(std::vector<std::string>{"/p", "5"},
                                           std::vector<std::string>{"-window-id", "5"},
                                           std::vector<std::string>{"-root"},
                                           std::vector<std::string>{"/c"},
                                           std::vector<std::string>{"-window", "-fps"}));

TEST_F(Native, OwnWindowOnAnotherWorkspaceSpendsNothingAndComesBack)
{
    StartWirlo({"-window"});
    ASSERT_TRUE(WaitForWindow("Wirlo"));
    ASSERT_TRUE(sway.Command("[app_id=wirlo] move container to workspace 2"));
    uint64_t last = Frames();
    auto since = Clock::now();
    ASSERT_TRUE(WaitFor(
        [&] {
            if (Frames() != last) {
                last = Frames();
                since = Clock::now();
            }
            return MsSince(since) >= QUIET_MS;
        },
        START_TIMEOUT_MS));
    ASSERT_TRUE(WaitFor([&] { return SleepsWithNoTimeout(saver); }, START_TIMEOUT_MS));
    uint64_t held = Frames();
    double cpu = ProcessCpuSeconds(saver);
    auto start = Clock::now();
    // Whatever wakes it in this time shows in its CPU time and frames.
    WaitFor([&] { return MsSince(start) >= HELD_SECONDS * 1000; }, 2 * HELD_SECONDS * 1000);
    double share = (ProcessCpuSeconds(saver) - cpu) / (MsSince(start) / 1000);
    EXPECT_EQ(Frames(), held);
    EXPECT_LT(share, MAX_HELD_CORE_SHARE);
    EXPECT_TRUE(SleepsWithNoTimeout(saver));

    ASSERT_TRUE(sway.Command("[app_id=wirlo] move container to workspace 1"));
    EXPECT_TRUE(WaitForFrames(held + 2));
    EXPECT_TRUE(WaitForKnot());
}

}  // namespace
