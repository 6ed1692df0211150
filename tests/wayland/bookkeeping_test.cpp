// The Wayland driver's records of outputs and seats, told what a compositor
// would tell them, inside the test process: no compositor, no connection.
// The portable half runs on a driver of the test's own, so that what the
// bookkeeping posts arrives in its queue; the surfaces are made-up
// addresses, which nothing here dereferences.
#include "platform/wayland/wayland_input.h"
#include "platform/wayland/wayland_outputs.h"
#include "platform/wayland/wayland_records.h"
#include "platform/wayland/wayland_window.h"
#include "platform/win32.h"
#include "tests/support/recording_driver.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace {

wl_output* FakeOutput(uintptr_t n)
{
    return (wl_output*)(0x1000 + 16 * n);
}

wl_surface* FakeSurface(uintptr_t n)
{
    return (wl_surface*)(0x2000 + 16 * n);
}

// What the saver window was sent, in order.
std::vector<MSG> Received;
// A number of the range Windows leaves to programs (WM_APP on).
constexpr UINT DRAINED = 0x8001;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Received.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND CreatedByDriver(const NativeWindowRequest&)
{
    return (HWND)NextHandle++;
}

// A portable window, which the driver's records take as its full-screen
// one drawn on FakeSurface(0).
class Bookkeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRecordingDriver();
        driver = RecordingDriver();
        driver.createWindow = CreatedByDriver;
        UseDriver(&driver);
        static ATOM registered = [] {
            WNDCLASS plain = {};
            plain.lpfnWndProc = RecordingProc;
            plain.lpszClassName = "Recording";
            return RegisterClass(&plain);
        }();
        ASSERT_NE(registered, 0);
        saver = CreateWindowEx(0, "Recording", "Screen Saver", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(saver, nullptr);
        WaylandWindows[0] = WaylandRecord{};
        WaylandWindows[0].hwnd = saver;
        WaylandWindows[0].surface = FakeSurface(0);
        WaylandWindows[0].fullScreen = true;
        Drain();
    }

    void TearDown() override
    {
        WaylandWindows[0] = WaylandRecord{};
        WaylandForgetOutputs();
        WaylandForgetSeats();
        DestroyWindow(saver);
        saver = nullptr;
        UseDriver(nullptr);
    }

    // The messages queued for the saver window, taken: everything before a
    // message of the test's own, posted last.
    std::vector<MSG> Drain()
    {
        Received.clear();
        if (!saver || !PostMessage(saver, DRAINED, 0, 0))
            return {};
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0 && !(msg.hwnd == saver && msg.message == DRAINED))
            DispatchMessage(&msg);
        std::vector<MSG> got;
        for (const MSG& m : Received)
            if (m.message != WM_PAINT && m.message != WM_SETCURSOR)
                got.push_back(m);
        return got;
    }

    std::vector<MSG> Drain(UINT message)
    {
        std::vector<MSG> of;
        for (const MSG& m : Drain())
            if (m.message == message)
                of.push_back(m);
        return of;
    }

    UserDriver driver;
    HWND saver = nullptr;
};

struct OutputTold {
    int x, y, modeWidth, modeHeight, scale, transform;
};

WaylandOutput* Announce(uint32_t global, const OutputTold& t)
{
    WaylandOutput* o = WaylandAddOutput(global, FakeOutput(global));
    if (!o)
        return nullptr;
    WaylandOutputPosition(*o, t.x, t.y);
    WaylandOutputMode(*o, t.modeWidth, t.modeHeight);
    WaylandOutputScale(*o, t.scale);
    WaylandOutputTransform(*o, t.transform);
    WaylandOutputDone(*o);
    return o;
}

struct LogicalCase {
    const char* name;
    OutputTold told;
    int width, height;
};

// wl_output's transforms: 1 and 3 turn a quarter, 4 to 7 flip as well.
const LogicalCase LOGICAL_CASES[] = {
    {"Plain", {0, 0, 1920, 1080, 1, 0}, 1920, 1080},
    {"Scale2", {0, 0, 2560, 1440, 2, 0}, 1280, 720},
    {"Scale3", {0, 0, 3840, 2160, 3, 0}, 1280, 720},
    {"Turned90", {0, 0, 1920, 1080, 1, 1}, 1080, 1920},
    {"Turned180", {0, 0, 1920, 1080, 1, 2}, 1920, 1080},
    {"Turned270AtScale2", {0, 0, 2560, 1440, 2, 3}, 720, 1280},
    {"Flipped", {0, 0, 1920, 1080, 1, 4}, 1920, 1080},
    {"FlippedAndTurned90", {0, 0, 1920, 1080, 1, 5}, 1080, 1920},
};

void PrintTo(const LogicalCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogicalSize : public Bookkeeping, public ::testing::WithParamInterface<LogicalCase> {};

// Without xdg-output only the mode is told: the screen the library sees
// (the driver's answer, which the portable half passes on) is the logical
// one all the same.
TEST_P(LogicalSize, IsTheScreenSize)
{
    ASSERT_NE(Announce(7, GetParam().told), nullptr);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXSCREEN), GetParam().width);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CYSCREEN), GetParam().height);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXVIRTUALSCREEN), GetParam().width);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CYVIRTUALSCREEN), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogicalSize, ::testing::ValuesIn(LOGICAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bookkeeping, WhatXdgOutputTellsWinsOverTheMode)
{
    WaylandOutput* o = WaylandAddOutput(3, FakeOutput(3));
    ASSERT_NE(o, nullptr);
    // A fractional 1.5: the mode over the whole scale 2 would be 1280x720.
    WaylandOutputMode(*o, 2560, 1440);
    WaylandOutputScale(*o, 2);
    WaylandOutputLogicalSize(*o, 1706, 960);
    WaylandOutputDone(*o);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXSCREEN), 1706);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CYSCREEN), 960);
}

// Outputs as they come and go: the virtual screen is the layout's, each
// change of it is told once, and an output's events count only from its
// done on.
TEST_F(Bookkeeping, TheVirtualScreenFollowsTheOutputsAndEachChangeIsTold)
{
    ASSERT_NE(Announce(1, {0, 0, 2048, 1536, 2, 0}), nullptr);
    std::vector<MSG> told = Drain(WM_DISPLAYCHANGE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].lParam, MAKELPARAM(1024, 768));

    WaylandOutput* second = Announce(2, {1024, -100, 1280, 1024, 1, 0});
    ASSERT_NE(second, nullptr);
    told = Drain(WM_DISPLAYCHANGE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].lParam, MAKELPARAM(2304, 1024));
    EXPECT_EQ(WaylandGetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_YVIRTUALSCREEN), -100);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CYVIRTUALSCREEN), 1024);
    // The first announced is the primary one while no saver is shown on one.
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXSCREEN), 1024);

    // A new mode is nothing until its done; a done that changes nothing
    // tells nothing.
    WaylandOutputMode(*second, 1920, 1080);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
    EXPECT_TRUE(Drain(WM_DISPLAYCHANGE).empty());
    WaylandOutputDone(*second);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXVIRTUALSCREEN), 2944);
    EXPECT_EQ(Drain(WM_DISPLAYCHANGE).size(), 1u);
    WaylandOutputDone(*second);
    EXPECT_TRUE(Drain(WM_DISPLAYCHANGE).empty());

    // The first one unplugged: only the second is left, where it is.
    WaylandRemoveOutput(*WaylandFindOutputByGlobal(1));
    told = Drain(WM_DISPLAYCHANGE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].lParam, MAKELPARAM(1920, 1080));
    EXPECT_EQ(WaylandGetSystemMetrics(SM_XVIRTUALSCREEN), 1024);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(WaylandFindOutput(FakeOutput(1)), nullptr);
    EXPECT_EQ(WaylandLargestScale(), 1);
}

TEST_F(Bookkeeping, AnOutputNeverDoneIsNoneOfTheScreen)
{
    WaylandOutput* o = WaylandAddOutput(4, FakeOutput(4));
    ASSERT_NE(o, nullptr);
    WaylandOutputMode(*o, 1920, 1080);
    EXPECT_EQ(WaylandGetSystemMetrics(SM_CXVIRTUALSCREEN), 0);
    WaylandRemoveOutput(*o);
    EXPECT_TRUE(Drain(WM_DISPLAYCHANGE).empty());
}

TEST_F(Bookkeeping, OutputsBeyondTheRecordsAreLeftAlone)
{
    for (uint32_t global = 1; global <= MAX_WAYLAND_OUTPUTS; ++global)
        ASSERT_NE(WaylandAddOutput(global, FakeOutput(global)), nullptr);
    EXPECT_EQ(WaylandAddOutput(MAX_WAYLAND_OUTPUTS + 1, FakeOutput(99)), nullptr);
    // A record freed is there for the next.
    WaylandRemoveOutput(*WaylandFindOutputByGlobal(2));
    EXPECT_NE(WaylandAddOutput(MAX_WAYLAND_OUTPUTS + 2, FakeOutput(98)), nullptr);
}

// Each seat's pointer is somewhere of its own: a move of one is from where
// that one was, not from where another seat's last was.
TEST_F(Bookkeeping, EachSeatsPointerMovesFromWhereItWas)
{
    WaylandSeat* first = WaylandAddSeat(10, nullptr);
    WaylandSeat* second = WaylandAddSeat(11, nullptr);
    ASSERT_TRUE(first && second);
    WaylandPointerEntered(*first, 1, FakeSurface(0), 100, 100);
    WaylandPointerEntered(*second, 2, FakeSurface(0), 900, 500);
    POINT start;
    ASSERT_TRUE(WaylandGetCursorPos(&start));
    WaylandPointerMoved(*second, 901, 500);
    WaylandPointerMoved(*first, 100, 102);
    POINT now;
    ASSERT_TRUE(WaylandGetCursorPos(&now));
    EXPECT_EQ(now.x - start.x, 1);
    EXPECT_EQ(now.y - start.y, 2);
    // Moves in a row are merged, as on Windows: the last is where it is.
    std::vector<MSG> moves = Drain(WM_MOUSEMOVE);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().lParam, MAKELPARAM(100, 102));
}

struct PressCase {
    const char* name;
    std::function<void(WaylandSeat&)> press;
    UINT message;
};

const PressCase PRESS_CASES[] = {
    {"LeftButton", [](WaylandSeat& s) { WaylandPointerPressed(s, BTN_LEFT); }, WM_LBUTTONDOWN},
    {"RightButton", [](WaylandSeat& s) { WaylandPointerPressed(s, BTN_RIGHT); }, WM_RBUTTONDOWN},
    {"MiddleButton", [](WaylandSeat& s) { WaylandPointerPressed(s, BTN_MIDDLE); },
     WM_MBUTTONDOWN},
    {"TouchDown", [](WaylandSeat& s) { WaylandTouchDown(s, FakeSurface(0), 30, 40); },
     WM_LBUTTONDOWN},
    {"Key", [](WaylandSeat& s) { WaylandKeyPressed(s, 38); }, WM_KEYDOWN},
};

void PrintTo(const PressCase& c, std::ostream* out)
{
    *out << c.name;
}

class SecondSeat : public Bookkeeping, public ::testing::WithParamInterface<PressCase> {};

// On a seat added after the first, over the saver's surface.
TEST_P(SecondSeat, PressesReachTheSaver)
{
    ASSERT_NE(WaylandAddSeat(20, nullptr), nullptr);
    WaylandSeat* added = WaylandAddSeat(21, nullptr);
    ASSERT_NE(added, nullptr);
    WaylandPointerEntered(*added, 5, FakeSurface(0), 30, 40);
    added->keyboardSurface = FakeSurface(0);
    Drain();
    GetParam().press(*added);
    EXPECT_EQ(Drain(GetParam().message).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondSeat, ::testing::ValuesIn(PRESS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A surface gone (a cover taken away, a window destroyed) is no seat's to
// be over any more: a surface made later at its address is not it.
TEST_F(Bookkeeping, ASurfaceGoneIsForgottenByEverySeat)
{
    WaylandSeat* s = WaylandAddSeat(30, nullptr);
    ASSERT_NE(s, nullptr);
    WaylandPointerEntered(*s, 1, FakeSurface(0), 10, 10);
    s->keyboardSurface = FakeSurface(0);
    WaylandForgetSurface(FakeSurface(0));
    Drain();
    WaylandPointerPressed(*s, BTN_LEFT);
    WaylandKeyPressed(*s, 38);
    EXPECT_TRUE(Drain().empty());
}

}  // namespace
