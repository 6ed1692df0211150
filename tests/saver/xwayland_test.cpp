// build/wirlo /s on a Wayland desktop through its X server, on each
// compositor that runs here: sway headless, with the user's keys and pointer
// through its seat; weston, KWin and GNOME Shell in a window on a private
// Xvfb, with the user's keys and pointer through that Xvfb's.
#include "tests/support/x_fixture.h"

#include "tests/support/nested_desktop.h"
#include "tests/support/sway_session.h"

#include <functional>
#include <memory>

namespace {

constexpr int START_X = 500, START_Y = 400;
// The arrow is drawn within this far right of and below its hot spot.
constexpr int ARROW_BOX = 32;
// A ring this wide along the output's edges is clear of the knot; a panel
// over the saver (weston's, along the top) shows there.
constexpr int EDGE = 8;

// A compositor's desktop, as the tests drive it.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Empty once the desktop and its XWayland are up; else why not.
    virtual std::string Open() = 0;
    // wirlo /s through X, as its user, with no WAYLAND_DISPLAY.
    virtual pid_t StartSaver() = 0;
    virtual std::string SaverSaid(pid_t pid) = 0;
    virtual bool Screenshot(Picture* picture) = 0;
    virtual bool TypeKey(const std::string& keysymName) = 0;
    virtual bool ClickButton(int button) = 0;
    virtual bool SetCursor(int x, int y) = 0;
    virtual bool MoveCursor(int dx, int dy) = 0;
    // A cursor shown other than in the output's pictures.
    virtual bool CursorShownApart() { return false; }
};

class SwayDesktop : public Desktop {
public:
    std::string Open() override
    {
        if (!sway.Open())
            return sway.Log();
        wirlo = sway.Share(WirloPath());
        return !wirlo.empty() && !sway.XDisplay().empty() ? "" : "XWayland: " + sway.Log();
    }
    pid_t StartSaver() override { return sway.Start({wirlo, "/s"}, {}, true); }
    std::string SaverSaid(pid_t pid) override { return sway.Output(pid).err; }
    bool Screenshot(Picture* picture) override { return sway.Screenshot(picture); }
    bool TypeKey(const std::string& keysymName) override { return sway.TypeKey(keysymName); }
    bool ClickButton(int button) override
    {
        return sway.ClickButton("button" + std::to_string(button));
    }
    bool SetCursor(int x, int y) override { return sway.SetCursor(x, y); }
    bool MoveCursor(int dx, int dy) override { return sway.MoveCursor(dx, dy); }

    SwaySession sway;
    std::string wirlo;
};

class XvfbDesktop : public Desktop {
public:
    explicit XvfbDesktop(NestedCompositor compositor) : compositor_(compositor) {}
    std::string Open() override
    {
        if (!desktop.Open(compositor_))
            return desktop.Log();
        wirlo = desktop.Share(WirloPath());
        return wirlo.empty() ? "no copy of the saver" : "";
    }
    pid_t StartSaver() override { return desktop.Start({wirlo, "/s"}); }
    std::string SaverSaid(pid_t pid) override { return desktop.Output(pid).err; }
    bool Screenshot(Picture* picture) override { return desktop.Screenshot(picture); }
    bool TypeKey(const std::string& keysymName) override { return desktop.TypeKey(keysymName); }
    bool ClickButton(int button) override { return desktop.ClickButton(button); }
    bool SetCursor(int x, int y) override { return desktop.SetCursor(x, y); }
    bool MoveCursor(int dx, int dy) override { return desktop.MoveCursor(dx, dy); }
    bool CursorShownApart() override { return desktop.WindowShowsCursor(); }

    NestedDesktop desktop;
    std::string wirlo;

private:
    NestedCompositor compositor_;
};

struct CompositorCase {
    const char* name;
    std::vector<std::string> programs;
    std::function<std::unique_ptr<Desktop>()> make;
    // KWin 5.27 leaves its own cursor over a window that maps under the
    // pointer until the pointer moves, and so does mutter 43 mostly; sway
    // and weston hand the pointer to it.
    bool pointerAtMap;
};

const CompositorCase COMPOSITORS[] = {
    {"Sway",
     {"sway", "Xwayland", "grim", "wtype", "xhost"},
     [] { return std::unique_ptr<Desktop>(new SwayDesktop); },
     true},
    {"Weston",
     NestedDesktop::Programs(NESTED_WESTON),
     [] { return std::unique_ptr<Desktop>(new XvfbDesktop(NESTED_WESTON)); },
     true},
    {"KWin",
     NestedDesktop::Programs(NESTED_KWIN),
     [] { return std::unique_ptr<Desktop>(new XvfbDesktop(NESTED_KWIN)); },
     false},
    {"Gnome",
     NestedDesktop::Programs(NESTED_GNOME),
     [] { return std::unique_ptr<Desktop>(new XvfbDesktop(NESTED_GNOME)); },
     false},
};

void PrintTo(const CompositorCase& c, std::ostream* out)
{
    *out << c.name;
}

// The compositor's arrow where the pointer was put: the light points of the
// box at the hot spot that change when the pointer comes there from far
// away (its fill, which no black background or outline matches), and their
// colours. Empty where the arrow is not drawn into the output.
struct Arrow {
    std::vector<int> x, y;
    std::vector<uint32_t> colour;
};

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int difference = (int)(a >> shift & 0xff) - (int)(b >> shift & 0xff);
        if (difference > 24 || difference < -24)
            return false;
    }
    return true;
}

bool IsLight(uint32_t pixel)
{
    return (pixel >> 16 & 0xff) + (pixel >> 8 & 0xff) + (pixel & 0xff) > 3 * 0xc0;
}

class XWaylandTest : public ::testing::Test {
protected:
    void OpenDesktop(const CompositorCase& compositor)
    {
        for (const std::string& program : compositor.programs)
            if (!OnPath(program))
                GTEST_SKIP() << program << " is not installed (tools/install-deps.sh test)";
        desktop = compositor.make();
        std::string why = desktop->Open();
        ASSERT_TRUE(why.empty()) << why;
        ASSERT_TRUE(PutCursorLearningArrow(START_X, START_Y));
    }

    // The desktop as it is once it has stopped changing: two pictures alike.
    bool StillPicture(Picture* picture)
    {
        Picture last;
        return WaitFor(
            [&] {
                bool same = desktop->Screenshot(picture) && !last.pixels.empty() &&
                            CountDifferent(last, *picture) == 0;
                last = *picture;
                return same;
            },
            START_TIMEOUT_MS);
    }

    bool PutCursorLearningArrow(int x, int y)
    {
        Picture away, here;
        if (!desktop->SetCursor(x / 2, y / 2) || !StillPicture(&away) || !desktop->SetCursor(x, y) ||
            !StillPicture(&here) || here.width != away.width)
            return false;
        arrow = Arrow{};
        for (int dy = 0; dy < ARROW_BOX && y + dy < here.height; ++dy)
            for (int dx = 0; dx < ARROW_BOX && x + dx < here.width; ++dx) {
                uint32_t colour = here.At(x + dx, y + dy);
                if (colour != away.At(x + dx, y + dy) && IsLight(colour)) {
                    arrow.x.push_back(x + dx);
                    arrow.y.push_back(y + dy);
                    arrow.colour.push_back(colour);
                }
            }
        return true;
    }

    // The arrow's fill is nearly opaque: over any picture its points keep
    // nearly their colours; its edge and shadow take those under them.
    static bool ShowsArrow(const Picture& picture, const Arrow& arrow)
    {
        size_t same = 0;
        for (size_t i = 0; i < arrow.x.size(); ++i)
            same += Near(picture.At(arrow.x[i], arrow.y[i]), arrow.colour[i]);
        return !arrow.x.empty() && same * 4 >= arrow.x.size() * 3;
    }

    bool ShowsKnotNow(Picture* picture)
    {
        return desktop->Screenshot(picture) && ShowsKnot(*picture);
    }

    // Started, and the picture in which the knot first showed.
    void StartFullScreen(Picture* first = nullptr)
    {
        saver = desktop->StartSaver();
        Picture picture;
        ExitResult ended{};
        bool shown = WaitFor(
            [&] {
                ended = WaitExit(saver, 0);
                return ended.finished || ShowsKnotNow(&picture);
            },
            START_TIMEOUT_MS);
        ASSERT_FALSE(ended.finished) << "ended with status " << ended.code
                                     << " before the knot showed: " << desktop->SaverSaid(saver);
        ASSERT_TRUE(shown) << "no knot on the output; the saver said: "
                           << desktop->SaverSaid(saver);
        if (first)
            *first = picture;
    }

    // The output changes twice: the saver has drawn a frame after reading
    // the input sent before this call. False at once if the saver has ended.
    bool WaitForTwoNewFrames()
    {
        Picture last;
        if (!desktop->Screenshot(&last))
            return false;
        for (int change = 0; change < 2; ++change) {
            Picture now;
            bool ended = false;
            if (!WaitFor(
                    [&] {
                        ended = WaitExit(saver, 0).finished;
                        return ended ||
                               (desktop->Screenshot(&now) && CountDifferent(last, now) > 0);
                    },
                    START_TIMEOUT_MS) ||
                ended)
                return false;
            last = now;
        }
        return true;
    }

    void ExpectEndsCleanly(int timeoutMs)
    {
        ExitResult result = WaitExit(saver, timeoutMs);
        ASSERT_TRUE(result.finished) << "still running after " << timeoutMs << " ms";
        EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
        EXPECT_EQ(result.code, 0) << desktop->SaverSaid(saver);
    }

    std::unique_ptr<Desktop> desktop;
    Arrow arrow;
    pid_t saver = 0;
};

class XWaylandFullScreen : public XWaylandTest,
                           public ::testing::WithParamInterface<CompositorCase> {
protected:
    void SetUp() override { OpenDesktop(GetParam()); }
};

// The compositor's window manager puts the X focus back where the compositor
// has it, a moment after the saver takes it: that is no other client's doing.
TEST_P(XWaylandFullScreen, StaysUntilAKey)
{
    StartFullScreen();
    ExitResult early = WaitExit(saver, 3000);
    ASSERT_FALSE(early.finished) << "ended by itself with status " << early.code << ": "
                                 << desktop->SaverSaid(saver);
    Picture picture;
    EXPECT_TRUE(ShowsKnotNow(&picture));
    ASSERT_TRUE(desktop->TypeKey("a"));
    // A user expects the desktop back within a second.
    ExpectEndsCleanly(1000);
}

int DesktopAlongEdges(const Picture& picture)
{
    int showing = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            bool edge = x < EDGE || y < EDGE || x >= picture.width - EDGE ||
                        y >= picture.height - EDGE;
            showing += edge && picture.At(x, y) != 0;
        }
    return showing;
}

// Nothing of the desktop shows around the knot, once the compositor has
// brought the window in (mutter zooms it in): no panel along an edge.
TEST_P(XWaylandFullScreen, CoversTheWholeOutput)
{
    Picture picture;
    StartFullScreen(&picture);
    EXPECT_TRUE(WaitFor(
        [&] { return desktop->Screenshot(&picture) && DesktopAlongEdges(picture) == 0; },
        START_TIMEOUT_MS))
        << DesktopAlongEdges(picture) << " pixels of the desktop along the output's edges";
    ASSERT_TRUE(desktop->TypeKey("a"));
    ExpectEndsCleanly(1000);
}

// The cursor goes as the knot comes, where the compositor hands the
// pointer to the new window; everywhere once the pointer moves.
TEST_P(XWaylandFullScreen, HidesTheCursor)
{
    Picture before;
    ASSERT_TRUE(desktop->Screenshot(&before));
    ASSERT_TRUE(ShowsArrow(before, arrow) || desktop->CursorShownApart())
        << "the compositor's cursor should show before";
    Picture first;
    StartFullScreen(&first);
    if (GetParam().pointerAtMap) {
        EXPECT_FALSE(ShowsArrow(first, arrow)) << "the cursor shows over the first frame";
        EXPECT_FALSE(desktop->CursorShownApart()) << "the cursor shows over the first frame";
    }
    // To and fro by a pixel, well within what ends the saver, until the
    // compositor has handed the pointer over.
    int step = 1;
    EXPECT_TRUE(WaitFor(
        [&] {
            Picture now;
            bool moved = desktop->MoveCursor(step, 0);
            step = -step;
            return moved && desktop->Screenshot(&now) && !ShowsArrow(now, arrow) &&
                   !desktop->CursorShownApart();
        },
        START_TIMEOUT_MS))
        << "the cursor still shows after the pointer moves";
    ASSERT_TRUE(desktop->TypeKey("a"));
    ExpectEndsCleanly(1000);
}

INSTANTIATE_TEST_SUITE_P(On, XWaylandFullScreen, ::testing::ValuesIn(COMPOSITORS),
                         [](const ::testing::TestParamInfo<CompositorCase>& info) {
                             return std::string(info.param.name);
                         });

struct InputCase {
    const char* name;
    // XWayland knows where the pointer is only once it has come over one of
    // its windows: a pointer case first brings it over the saver.
    bool pointer;
    std::function<bool(Desktop&)> act;
    bool ends;
};

const InputCase INPUT_CASES[] = {
    {"ModifierKey", false, [](Desktop& d) { return d.TypeKey("Shift_L"); }, true},
    {"LeftButton", true, [](Desktop& d) { return d.ClickButton(1); }, true},
    {"RightButton", true, [](Desktop& d) { return d.ClickButton(3); }, true},
    {"FourPixelMove", true, [](Desktop& d) { return d.MoveCursor(-2, 2); }, false},
    {"FivePixelMove", true, [](Desktop& d) { return d.MoveCursor(3, -2); }, true},
};

void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

class XWaylandFullScreenInput
    : public XWaylandTest,
      public ::testing::WithParamInterface<std::tuple<CompositorCase, InputCase>> {
protected:
    void SetUp() override { OpenDesktop(std::get<0>(GetParam())); }
};

TEST_P(XWaylandFullScreenInput, EndsOnlyOnUserInput)
{
    const InputCase& input = std::get<1>(GetParam());
    StartFullScreen();
    if (input.pointer) {
        // One pixel: where the pointer is first seen is where it started.
        ASSERT_TRUE(desktop->MoveCursor(1, 0));
    }
    ASSERT_TRUE(WaitForTwoNewFrames()) << "ended before the input: " << desktop->SaverSaid(saver);
    ASSERT_TRUE(input.act(*desktop));
    if (input.ends) {
        ExpectEndsCleanly(1000);
        return;
    }
    ASSERT_TRUE(WaitForTwoNewFrames()) << "ended on " << input.name;
    ASSERT_TRUE(desktop->TypeKey("a"));
    ExpectEndsCleanly(1000);
}

INSTANTIATE_TEST_SUITE_P(
    On, XWaylandFullScreenInput,
    ::testing::Combine(::testing::ValuesIn(COMPOSITORS), ::testing::ValuesIn(INPUT_CASES)),
    [](const ::testing::TestParamInfo<std::tuple<CompositorCase, InputCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
