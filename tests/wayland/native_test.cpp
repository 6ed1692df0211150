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
#include <sstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;
// A second output, of a size of its own, right of the first once made.
constexpr int SECOND_WIDTH = 800, SECOND_HEIGHT = 600;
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
                              "output HEADLESS-1 position 0 0\n"
                              "output HEADLESS-2 resolution " +
                                  std::to_string(SECOND_WIDTH) + "x" +
                                  std::to_string(SECOND_HEIGHT) + " position " +
                                  std::to_string(WIDTH) + " 0\n"))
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

struct ScaleCase {
    const char* name;
    const char* scale;
    int width, height;  // the output's mode: device pixels
    bool fractional;    // needs a compositor that offers wp_fractional_scale_v1
    const char* mode;   // /s full screen, or -window tiled over the output
};

// 1536x768 at 1.5 is 1024x512 logical: whole pixels either way. sway
// sizes -window twice: its first configure leaves the size to the client,
// the next tiles it over the output.
const ScaleCase SCALE_CASES[] = {
    {"Scale1", "1", WIDTH, HEIGHT, false, "/s"},
    {"Scale2", "2", WIDTH, HEIGHT, false, "/s"},
    {"Scale1Point5", "1.5", 1536, 768, true, "/s"},
    {"WindowScale2", "2", WIDTH, HEIGHT, false, "-window"},
    {"WindowScale1Point5", "1.5", 1536, 768, true, "-window"},
};

void PrintTo(const ScaleCase& c, std::ostream* out)
{
    *out << c.name;
}

// The output at that mode and scale, as sway then tells it.
bool SetMode(SwaySession& sway, const ScaleCase& c)
{
    if (!sway.Command("output HEADLESS-1 resolution " + std::to_string(c.width) + "x" +
                      std::to_string(c.height) + " scale " + c.scale))
        return false;
    return WaitFor(
        [&] {
            const nlohmann::json outputs = sway.QueryJson("get_outputs");
            const nlohmann::json* o = FindSwayNode(outputs, "name", "HEADLESS-1");
            return o && o->contains("scale") && (*o)["scale"] == std::atof(c.scale) &&
                   o->contains("current_mode") && (*o)["current_mode"].value("width", 0) == c.width;
        },
        START_TIMEOUT_MS);
}

// wlroots offers fractional scaling from sway 1.9 on (Debian 13's sway).
bool OffersFractionalScale(SwaySession& sway)
{
    const nlohmann::json version = sway.QueryJson("get_version");
    int major = version.value("major", 0), minor = version.value("minor", 0);
    return major > 1 || (major == 1 && minor >= 9);
}

class NativeScale : public Native, public ::testing::WithParamInterface<ScaleCase> {};

// Drawn in device pixels, the frame is the X11 driver's full-screen one on
// a screen of the output's mode: a frame drawn at the logical size and
// blown up by the compositor (or drawn larger and shrunk by it) differs
// from it in nearly every lit pixel.
TEST_P(NativeScale, ShowsTheFrameTheX11DriverShowsOverTheWholeOutput)
{
    const ScaleCase& c = GetParam();
    if (c.fractional && !OffersFractionalScale(sway))
        GTEST_SKIP() << "this sway offers no fractional scaling: " << sway.Query("get_version");
    ASSERT_TRUE(SetMode(sway, c)) << sway.Query("get_outputs");
    std::vector<std::string> stopAt = {"LP_NUM_THREADS=1",
                                       "WIRLO_STOP_AT_FRAME=" + std::to_string(COMPARED_FRAME)};
    XSession x;
    ASSERT_TRUE(x.Open(c.width, c.height));
    std::vector<std::string> xEnv = stopAt;
    xEnv.push_back("LD_PRELOAD=" FRAME_STOP_MODULE);
    pid_t onX = x.StartSaver({"/s"}, xEnv);
    ASSERT_TRUE(WaitFor([&] { return Stopped(onX); }, START_TIMEOUT_MS));
    Picture fromX;
    ASSERT_TRUE(ReadScreen(x.display, &fromX));
    ASSERT_TRUE(ShowsKnot(fromX));

    std::vector<std::string> env = stopAt;
    env.push_back("LD_PRELOAD=" + frameStop);
    // sway's arrow over -window, hidden once the pointer rests.
    ASSERT_TRUE(sway.Command("seat * hide_cursor 100"));
    std::vector<std::string> argv = {wirlo, c.mode};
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

INSTANTIATE_TEST_SUITE_P(Scales, NativeScale, ::testing::ValuesIn(SCALE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Part of a picture.
Picture Crop(const Picture& picture, int left, int top, int width, int height)
{
    Picture part;
    part.width = width;
    part.height = height;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            part.pixels.push_back(picture.At(x, y));
    return part;
}

// A picture of both outputs, split: the first, and the second, right of it.
struct Outputs {
    Picture whole, first, second;
};

bool ShootOutputs(SwaySession& sway, Outputs* shot, bool withCursor = false)
{
    if (!sway.Screenshot(&shot->whole, withCursor) || shot->whole.width != WIDTH + SECOND_WIDTH)
        return false;
    shot->first = Crop(shot->whole, 0, 0, WIDTH, HEIGHT);
    shot->second = Crop(shot->whole, WIDTH, 0, SECOND_WIDTH, SECOND_HEIGHT);
    return true;
}

bool AddSecondOutput(SwaySession& sway)
{
    return sway.Command("create_output") &&
           WaitFor(
               [&] {
                   const nlohmann::json outputs = sway.QueryJson("get_outputs");
                   const nlohmann::json* second = FindSwayNode(outputs, "name", "HEADLESS-2");
                   SwayRect rect;
                   return second && RectOf(*second, &rect) &&
                          rect == SwayRect{WIDTH, 0, SECOND_WIDTH, SECOND_HEIGHT};
               },
               START_TIMEOUT_MS);
}

// The knot on one output and the other black all over, the cursor too if
// it is drawn: *coverLeft is where the black one starts.
bool WaitForCover(SwaySession& sway, int* coverLeft, bool withCursor = false)
{
    Outputs shot;
    bool covered = WaitFor(
        [&] {
            if (!ShootOutputs(sway, &shot, withCursor))
                return false;
            if (ShowsKnot(shot.first) && CountLit(shot.second) == 0)
                *coverLeft = WIDTH;
            else if (ShowsKnot(shot.second) && CountLit(shot.first) == 0)
                *coverLeft = 0;
            else
                return false;
            return true;
        },
        START_TIMEOUT_MS);
    if (!covered)
        std::fprintf(stderr, "not covered: %dx%d, %d and %d lit, knot %d and %d\n",
                     shot.whole.width, shot.whole.height, CountLit(shot.first),
                     CountLit(shot.second), ShowsKnot(shot.first), ShowsKnot(shot.second));
    return covered;
}

// The middle of the output that starts at left.
void CoverMiddle(int left, int* x, int* y)
{
    *x = left + (left ? SECOND_WIDTH : WIDTH) / 2;
    *y = (left ? SECOND_HEIGHT : HEIGHT) / 2;
}

// What libwayland logs of the pointer (WAYLAND_DEBUG=client): each time
// it comes over a surface of ours, and each time the cursor is set.
struct PointerLog {
    std::vector<std::string> enters;       // the serials of the enter events
    std::vector<std::string> blankSerials;  // of set_cursor requests with no surface
};

PointerLog ReadPointerLog(const std::string& log)
{
    PointerLog p;
    std::istringstream lines(log);
    std::string line;
    auto serialAfter = [&](const std::string& mark) {
        size_t at = line.find(mark);
        if (at == std::string::npos)
            return std::string();
        at += mark.size();
        return line.substr(at, line.find(',', at) - at);
    };
    while (std::getline(lines, line)) {
        // libwayland 1.23 writes wl_pointer#N where 1.21 writes wl_pointer@N.
        if (line.find("wl_pointer@") == std::string::npos &&
            line.find("wl_pointer#") == std::string::npos)
            continue;
        std::string entered = serialAfter(".enter(");
        if (!entered.empty() && line.find("-> ") == std::string::npos)
            p.enters.push_back(entered);
        std::string set = serialAfter(".set_cursor(");
        if (!set.empty() && line.find(", nil,") != std::string::npos)
            p.blankSerials.push_back(set);
    }
    return p;
}

// Sway draws no cursor in its pictures: that the cursor is hidden over the
// cover is read from what the saver asks of the compositor.
TEST_F(Native, FullScreenCoversAnOutputOfAnotherSizeAndHidesTheCursorThere)
{
    ASSERT_TRUE(AddSecondOutput(sway));
    ASSERT_TRUE(sway.SetCursor(WIDTH / 2, HEIGHT / 2));
    StartWirlo({"/s"}, {"WAYLAND_DEBUG=client"});
    int coverLeft = 0;
    ASSERT_TRUE(WaitForCover(sway, &coverLeft));
    size_t before = ReadPointerLog(sway.Output(saver).err).enters.size();
    int x, y;
    CoverMiddle(coverLeft, &x, &y);
    // Anywhere on the cover, not only in its middle.
    ASSERT_TRUE(sway.SetCursor(x + 3 * (coverLeft ? SECOND_WIDTH : WIDTH) / 8, y));
    PointerLog p;
    ASSERT_TRUE(WaitFor(
        [&] {
            p = ReadPointerLog(sway.Output(saver).err);
            return p.enters.size() > before;
        },
        START_TIMEOUT_MS))
        << "the pointer never came over the cover";
    ASSERT_TRUE(WaitForTwoNewFrames());
    p = ReadPointerLog(sway.Output(saver).err);
    for (const std::string& serial : p.enters)
        EXPECT_NE(std::find(p.blankSerials.begin(), p.blankSerials.end(), serial),
                  p.blankSerials.end())
            << "no blank cursor for the enter of serial " << serial;
}

TEST_F(Native, FullScreenCoversAnOutputAddedWhileItRuns)
{
    StartWirlo({"/s"});
    ASSERT_TRUE(WaitForKnot());
    ASSERT_TRUE(AddSecondOutput(sway));
    int coverLeft = 0;
    ASSERT_TRUE(WaitForCover(sway, &coverLeft));
    EXPECT_EQ(coverLeft, WIDTH);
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

class NativeInput : public Native, public ::testing::WithParamInterface<InputCase> {
protected:
    void ExpectEndsOrNot()
    {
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
};

TEST_P(NativeInput, FullScreenEndsWithZeroOnlyOnUserInput)
{
    // The window appears under the pointer: a move before it is none.
    ASSERT_TRUE(sway.SetCursor(WIDTH / 2, HEIGHT / 2));
    StartWirlo({"/s"});
    ASSERT_TRUE(WaitForWindow("Screen Saver"));
    ExpectEndsOrNot();
}

// Over the whole of another output's cover, not only a pixel of it.
TEST_P(NativeInput, OnACoverEndsItAsOnTheSaver)
{
    ASSERT_TRUE(AddSecondOutput(sway));
    ASSERT_TRUE(sway.SetCursor(WIDTH / 2, HEIGHT / 2));
    StartWirlo({"/s"});
    int coverLeft = 0;
    ASSERT_TRUE(WaitForCover(sway, &coverLeft));
    int x, y;
    CoverMiddle(coverLeft, &x, &y);
    ASSERT_TRUE(sway.SetCursor(x + SECOND_WIDTH / 4, y + SECOND_HEIGHT / 4));
    ExpectEndsOrNot();
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeInput, ::testing::ValuesIn(INPUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A sway nested in the session's, with two outputs, each a window of the
// outer one; closing a window takes its output away, as unplugging a
// monitor does (the headless backend removes none). The outer output is
// wide enough for both side by side.
constexpr int NESTED_WIDTH = 2 * WIDTH;

// The nested sway's outputs, each a window of the outer one: where that
// window is.
bool NestedOutputRect(SwaySession& outer, int output, SwayRect* rect)
{
    const nlohmann::json tree = outer.QueryJson("get_tree");
    const nlohmann::json* window =
        FindSwayNode(tree, "name", "wlroots - WL-" + std::to_string(output));
    return window && RectOf(*window, rect);
}

TEST(NativeNested, TheKnotMovesToAnOutputThatRemainsWhenItsOwnGoes)
{
    SwaySession outer;
    ASSERT_TRUE(outer.Open(NESTED_WIDTH, HEIGHT, "default_border none\n")) << outer.Log();
    std::string wirlo = outer.Share(WirloPath());
    ASSERT_FALSE(wirlo.empty());
    std::string config = outer.dir + "/nested-config";
    {
        std::ofstream out(config);
        out << "default_border none\nxwayland disable\n";
    }
    ASSERT_EQ(chmod(config.c_str(), 0644), 0);
    ASSERT_GT(outer.Start({"sway", "-c", config},
                          {"WLR_BACKENDS=wayland", "WLR_WL_OUTPUTS=2", "WLR_RENDERER=pixman",
                           "WLR_LIBINPUT_NO_DEVICES=1"}),
              0);
    SwayRect first, second;
    ASSERT_TRUE(WaitFor(
        [&] {
            struct stat st;
            // Side by side once the outer sway has tiled both.
            return stat((outer.runtimeDir + "/wayland-2").c_str(), &st) == 0 &&
                   NestedOutputRect(outer, 1, &first) && NestedOutputRect(outer, 2, &second) &&
                   first.width == WIDTH && second.width == WIDTH;
        },
        START_TIMEOUT_MS))
        << outer.Query("get_tree");
    // The environment's display is the outer one's: the shell names the
    // nested one in its place.
    pid_t saver = outer.Start({"sh", "-c", "WAYLAND_DISPLAY=wayland-2 exec \"$0\" /s", wirlo});
    Picture picture, left, right;
    int knotOn = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (!outer.Screenshot(&picture) || picture.width != NESTED_WIDTH)
                return false;
            left = Crop(picture, first.x, first.y, first.width, first.height);
            right = Crop(picture, second.x, second.y, second.width, second.height);
            knotOn = ShowsKnot(left) && CountLit(right) == 0   ? 1
                     : ShowsKnot(right) && CountLit(left) == 0 ? 2
                                                              : 0;
            return knotOn != 0;
        },
        START_TIMEOUT_MS))
        << CountLit(left) << " and " << CountLit(right) << " lit pixels on the outputs at "
        << first.x << " and " << second.x;
    ASSERT_TRUE(outer.Command("[title=\"wlroots - WL-" + std::to_string(knotOn) + "\"] kill"));
    // The other output's window takes the whole outer output; on it the
    // knot, drawn on and on.
    Picture before, after;
    bool drawn = WaitFor(
        [&] {
            before = after;
            return outer.Screenshot(&after) && after.width == NESTED_WIDTH && ShowsKnot(after) &&
                   before.width == NESTED_WIDTH && CountDifferent(before, after) > 0;
        },
        START_TIMEOUT_MS);
    EXPECT_TRUE(drawn) << CountLit(after) << " lit pixels";
    EXPECT_FALSE(WaitExit(saver, 0).finished);
}

// Debian 12's sway 1.7 gives a seat made at run time no pointer focus: its
// clients are never told the pointer came (Debian 13's 1.10 tells them).
bool SeatsMadeLaterGetPointerFocus(SwaySession& sway)
{
    const nlohmann::json version = sway.QueryJson("get_version");
    int major = version.value("major", 0), minor = version.value("minor", 0);
    return major > 1 || (major == 1 && minor >= 10);
}

class NativeSecondSeat : public Native, public ::testing::WithParamInterface<const char*> {};

// A seat added while the saver runs is the user's as much as the first.
TEST_P(NativeSecondSeat, EndsFullScreenWithZero)
{
    if (!SeatsMadeLaterGetPointerFocus(sway))
        GTEST_SKIP() << "this sway gives a new seat no pointer focus: " << sway.Query("get_version");
    ASSERT_TRUE(sway.SetCursor(WIDTH / 2, HEIGHT / 2));
    StartWirlo({"/s"});
    ASSERT_TRUE(WaitForWindow("Screen Saver"));
    pid_t pointer = sway.AddSeat("seat1", GetParam());
    ASSERT_GT(pointer, 0) << sway.Query("get_seats");
    // Its pointer comes over the saver with a first small move, as a new
    // mouse's would: where it comes in is where it starts.
    ASSERT_EQ(kill(pointer, SIGUSR1), 0);
    ASSERT_TRUE(WaitForTwoNewFrames());
    ASSERT_FALSE(WaitExit(saver, 0).finished) << "ended before the second seat's input";
    ASSERT_EQ(kill(pointer, SIGUSR2), 0);
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeSecondSeat, ::testing::Values("move", "click"),
                         [](const auto& info) { return std::string(info.param); });

// How many windows of that title sway has.
int CountWindows(SwaySession& sway, const std::string& title)
{
    int count = 0;
    const nlohmann::json tree = sway.QueryJson("get_tree");
    FindSwayNode(tree, [&](const nlohmann::json& node) {
        count += node.contains("name") && node["name"] == title;
        return false;
    });
    return count;
}

// As on X: the second finds the first, which stays, and ends with 0.
TEST_F(Native, ASecondFullScreenEndsWithZeroAndTheFirstStaysInFront)
{
    StartWirlo({"/s"});
    ASSERT_TRUE(WaitForWindow("Screen Saver"));
    ProgramOutput output;
    ExitResult second = sway.Run({wirlo, "/s"}, EXIT_TIMEOUT_MS, &output);
    ASSERT_TRUE(second.finished);
    EXPECT_FALSE(second.signalled);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(output.err, "");
    ASSERT_TRUE(WaitForTwoNewFrames());
    EXPECT_FALSE(WaitExit(saver, 0).finished);
    EXPECT_EQ(CountWindows(sway, "Screen Saver"), 1);
    EXPECT_TRUE(WaitForKnot());
    // Still the user's: a key ends it.
    ASSERT_TRUE(sway.TypeKey("a"));
    ExitResult first = WaitSaverExit();
    ASSERT_TRUE(first.finished);
    EXPECT_EQ(first.code, 0);
}

// A saver killed outright leaves its lock and socket behind: they are no
// one's, and the next saver runs.
TEST_F(Native, AFullScreenAfterOneKilledRuns)
{
    StartWirlo({"/s"});
    ASSERT_TRUE(WaitForWindow("Screen Saver"));
    ASSERT_EQ(kill(saver, SIGKILL), 0);
    ASSERT_TRUE(WaitSaverExit().finished);
    ASSERT_TRUE(WaitFor([&] { return CountWindows(sway, "Screen Saver") == 0; }, START_TIMEOUT_MS));
    uint64_t before = Frames();
    StartWirlo({"/s"});
    EXPECT_TRUE(WaitForFrames(before + 2));
    EXPECT_TRUE(WaitForWindow("Screen Saver"));
    EXPECT_FALSE(WaitExit(saver, 0).finished);
}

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
