// -window's decorations, natively: read from the screen of a compositor
// that leaves them to the client (weston, on its X11 backend inside a
// private Xvfb, so that the screen can be read back and the pointer moved),
// and asked of one that draws its own (sway, its requests seen through
// libwayland's WAYLAND_DEBUG log). /s has none on either.
// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/sway_session.h"
#include "tests/support/x_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;
constexpr int OUTPUT_WIDTH = 960, OUTPUT_HEIGHT = 720;

struct DecorationCase {
    const char* name;
    const char* mode;
    bool decorated;
};

const DecorationCase CASES[] = {
    {"OwnWindow", "-window", true},
    {"FullScreen", "/s", false},
};

void PrintTo(const DecorationCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<DecorationCase>& info)
{
    return info.param.name;
}

// A title bar as the screen shows it, above the window's black content.
struct TitleBar {
    int left = 0, right = 0, top = 0, bottom = 0;  // inclusive
    int titleLeft = 0, titleRight = 0;             // the title's ink
    int closeX = 0, closeY = 0;                    // the middle of the close button's ink
};

int Luma(uint32_t pixel)
{
    return (int)(((pixel >> 16) & 0xff) * 3 + ((pixel >> 8) & 0xff) * 6 + (pixel & 0xff)) / 10;
}

// The knot's black content, walked out from beside the knot, and the band
// of one colour right above it: a bar as wide as the content, with the
// title's ink about its middle and a button's at its right end.
bool FindTitleBar(const Picture& p, TitleBar* bar)
{
    Spread knot = ColourSpread(p);
    if (knot.count < 500 || knot.left < 8)
        return false;
    int y = (knot.top + knot.bottom) / 2, x = knot.left - 4;
    int top = y, left = x, right = knot.right + 4;
    while (top > 0 && p.At(x, top - 1) == 0)
        --top;
    while (left > 0 && p.At(left - 1, y) == 0)
        --left;
    while (right + 1 < p.width && p.At(right + 1, y) == 0)
        ++right;
    if (top < 2 || right - left < 100)
        return false;
    bar->left = left;
    bar->right = right;
    bar->bottom = top - 1;
    uint32_t colour = p.At(left + 2, bar->bottom);
    bar->top = bar->bottom;
    while (bar->top > 0 && p.At(left + 2, bar->top - 1) == colour)
        --bar->top;
    int height = bar->bottom - bar->top + 1, width = right - left + 1;
    if (height < 16 || height > 64)
        return false;
    int same = 0, inkLeft = right, inkRight = left, buttonInk = 0, buttonX = 0, buttonY = 0;
    for (int by = bar->top; by <= bar->bottom; ++by)
        for (int bx = left; bx <= right; ++bx) {
            uint32_t pixel = p.At(bx, by);
            same += pixel == colour;
            if (std::abs(Luma(pixel) - Luma(colour)) < 96)
                continue;
            if (bx > left + width / 4 && bx < right - width / 4) {
                inkLeft = std::min(inkLeft, bx);
                inkRight = std::max(inkRight, bx);
            } else if (bx > right - height) {
                ++buttonInk;
                buttonX += bx;
                buttonY += by;
            }
        }
    if (same < height * width * 7 / 10 || inkRight <= inkLeft || buttonInk == 0)
        return false;
    bar->titleLeft = inkLeft;
    bar->titleRight = inkRight;
    bar->closeX = buttonX / buttonInk;
    bar->closeY = buttonY / buttonInk;
    return true;
}

// Nothing but black over the top of the screen, where a title bar would be.
bool TopIsBlack(const Picture& p)
{
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y) != 0)
                return false;
    return true;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    bool written = f && std::fputs(text.c_str(), f) >= 0;
    return (f && std::fclose(f) == 0) && written;
}

bool Listens(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bool listens = fd >= 0 && connect(fd, (const sockaddr*)&address, sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return listens;
}

// weston's desktop shell on its X11 backend, whose one output is an X
// window in a private Xvfb: the screen read back holds weston's output,
// and XTest's pointer is weston's. weston places the first window of a new
// session at the same place, with its title bar on the output.
class WestonDecorations : public XSessionTest,
                          public ::testing::WithParamInterface<DecorationCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Open(WIDTH, HEIGHT));
        char pattern[] = "/tmp/wirlo-weston.XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        runtime = pattern;
        // No panel over the windows; an output smaller than the screen,
        // so that the pointer can come into it from outside, as weston's
        // X11 backend wants before it follows the pointer.
        std::string config = runtime + "/weston.ini";
        ASSERT_TRUE(WriteFile(config, "[shell]\npanel-position=none\n"));
        pid_t weston = Start({"weston", "--config=" + config, "--backend=x11-backend.so",
                              "--use-pixman", "--width=" + std::to_string(OUTPUT_WIDTH),
                              "--height=" + std::to_string(OUTPUT_HEIGHT), "--socket=wayland-1",
                              "--idle-time=0", "--log=" + runtime + "/weston.log"},
                             {"XDG_RUNTIME_DIR=" + runtime});
        ASSERT_TRUE(WaitFor([&] { return Listens(runtime + "/wayland-1"); }, START_TIMEOUT_MS))
            << Log();
        ASSERT_FALSE(WaitExit(weston, 0).finished) << Log();
    }

    void TearDown() override
    {
        XSessionTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }

    std::string Log()
    {
        std::string text;
        if (FILE* f = std::fopen((runtime + "/weston.log").c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

    std::string runtime;
};

TEST_P(WestonDecorations, ShowTheTitleAndACloseButtonOnlyOnTheOwnWindow)
{
    const DecorationCase& c = GetParam();
    // Natively: no X display for it, the compositor's socket instead.
    StartSaver({c.mode}, {"DISPLAY=", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=wayland-1"});
    Picture picture;
    TitleBar bar;
    bool seen = WaitFor(
        [&] {
            if (!ReadScreen(display, &picture) || ColourSpread(picture).count < 500)
                return false;
            return c.decorated ? FindTitleBar(picture, &bar) : TopIsBlack(picture);
        },
        START_TIMEOUT_MS);
    ASSERT_TRUE(seen) << (c.decorated ? "no title bar above the knot's window"
                                      : "something over the top of the full screen");
    if (!c.decorated)
        return;
    // The title in the middle of the bar, and only a word's width of it.
    int middle = (bar.left + bar.right) / 2, width = bar.right - bar.left + 1;
    EXPECT_LT(std::abs((bar.titleLeft + bar.titleRight) / 2 - middle), width / 10)
        << "title at " << bar.titleLeft << "-" << bar.titleRight << " in a bar at " << bar.left
        << "-" << bar.right;
    EXPECT_LT(bar.titleRight - bar.titleLeft, width / 4);
    // The close button closes it, as the compositor's close does, once
    // weston has the pointer over it: the button or the cursor there shows
    // it.
    Picture before;
    ASSERT_TRUE(ReadScreen(display, &before));
    MovePointer(display, WIDTH - 1, HEIGHT - 1);
    MovePointer(display, bar.closeX, bar.closeY);
    Picture over;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (!ReadScreen(display, &over))
                return false;
            for (int y = bar.top; y <= bar.bottom; ++y)
                for (int x = bar.closeX - 8; x <= bar.closeX + 8; ++x)
                    if (over.At(x, y) != before.At(x, y))
                        return true;
            return false;
        },
        START_TIMEOUT_MS))
        << "nothing shows the pointer over the close button";
    ClickButton(display, 1);
    ExitResult end = WaitSaverExit();
    ASSERT_TRUE(end.finished) << "the button at " << bar.closeX << "," << bar.closeY
                              << " did not close it";
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(end.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, WestonDecorations, ::testing::ValuesIn(CASES), CaseName);

class SwayDecorations : public ::testing::TestWithParam<DecorationCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sway.Open(WIDTH, HEIGHT)) << sway.Log();
        wirlo = sway.Share(WirloPath());
        ASSERT_FALSE(wirlo.empty());
    }

    SwaySession sway;
    std::string wirlo;
};

// sway draws decorations itself: -window asks it to (xdg-decoration) and
// it answers that it does (mode 2, server-side), so nothing is drawn on
// the client's side; /s asks nothing.
TEST_P(SwayDecorations, AreAskedOfTheCompositorOnlyForTheOwnWindow)
{
    const DecorationCase& c = GetParam();
    pid_t saver = sway.Start({wirlo, c.mode}, {"WAYLAND_DEBUG=client"});
    const char* title = c.decorated ? "Wirlo" : "Screen Saver";
    ASSERT_TRUE(WaitFor(
        [&] {
            const nlohmann::json tree = sway.QueryJson("get_tree");
            return FindSwayNode(tree, "name", title) != nullptr;
        },
        START_TIMEOUT_MS));
    std::string log;
    // libwayland writes an object as interface@id, and since 1.22 as
    // interface#id.
    const std::regex serverSide(R"(zxdg_toplevel_decoration_v1[@#][0-9]+\.configure\(2\))");
    bool answered = WaitFor(
        [&] {
            log = sway.Output(saver).err;
            return std::regex_search(log, serverSide);
        },
        c.decorated ? START_TIMEOUT_MS : 0);
    EXPECT_EQ(answered, c.decorated);
    EXPECT_EQ(log.find("get_toplevel_decoration(") != std::string::npos, c.decorated);
}

INSTANTIATE_TEST_SUITE_P(Modes, SwayDecorations, ::testing::ValuesIn(CASES), CaseName);

}  // namespace
