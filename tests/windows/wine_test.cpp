// wirlo.scr end to end under Wine on a private Xvfb, driven through XTest.
//
// Wine draws OpenGL in a child window (the view, in both run modes) into an
// off-screen X window of its own and copies each swapped frame to the
// window's place on the screen. Debian's Wine 8.0~repack-4 breaks that copy
// with a patch of its own (debian/patches/warnings/uninitialized-variables.patch):
// its change to X11DRV_GetDC gives every DC of a child window X drawable 0,
// so the copy goes nowhere (an ignored BadDrawable) and the screen stays
// black, while the frames themselves are drawn. Upstream Wine, or Debian's
// rebuilt without that hunk, shows them, and so does Debian 13's Wine 10.
// By default the knot is therefore looked for in every X window, the
// screen's root and Wine's off-screen windows included, which holds with
// either Wine, and the preview is checked by the GL window Wine makes for
// it. Where the Wine under test is known to show them
// (WIRLO_WINE_ON_SCREEN=1), both are looked for on the screen alone: the
// root window's pixels, as a user sees them.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/wine_session.h"
#include "tests/support/x_tree.h"

constexpr int TIMEOUT_MS = 120000;
constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;
// Wine hands a Windows exit code of -1 to Unix as its low byte.
constexpr int EXIT_REFUSED = 255;
// The preview looks for its host four times a second; the bound leaves room
// for a loaded machine, and the rounds give a median worth reporting.
constexpr int KILLED_HOST_LIMIT_MS = 5000;
constexpr int KILLED_HOST_ROUNDS = 5;

struct Box {
    int x, y, width, height;
    bool Holds(int px, int py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// The screen's colourful pixels inside box and outside it.
struct Split {
    int inside, outside;
};

static Split ColourfulOnScreen(Display* display, const Box& box)
{
    Picture screen;
    if (!ReadScreen(display, &screen))
        return {0, 0};
    Split split = {0, 0};
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (IsColourful(screen.At(x, y)))
                ++(box.Holds(x, y) ? split.inside : split.outside);
    return split;
}

static Box RootGeometry(Display* display, Window window)
{
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, window, &a))
        return {0, 0, 0, 0};
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

class WineSaver : public WineSessionTest {
protected:
    pid_t pid = 0;

    void Start(const std::vector<std::string>& argv)
    {
        pid = StartWine(argv);
        ASSERT_GT(pid, 0);
    }

    Window WaitForWindow(const char* name)
    {
        Window found = WaitForViewableWindow(display, name, TIMEOUT_MS);
        EXPECT_NE(found, 0u) << "no window \"" << name << "\"";
        return found;
    }

    int ExpectExit(const char* after)
    {
        ExitResult result = WaitExit(pid, TIMEOUT_MS);
        pid = result.finished ? 0 : pid;
        EXPECT_TRUE(result.finished) << "still running after " << after;
        EXPECT_FALSE(result.signalled) << after;
        return result.finished ? result.code : -1000;
    }

    // The most rainbow-coloured picture of any window on the display.
    int MostColourfulWindow()
    {
        std::vector<Window> windows = Descendants(display, DefaultRootWindow(display));
        windows.push_back(DefaultRootWindow(display));
        int best = 0;
        for (Window w : windows) {
            Box box = RootGeometry(display, w);
            if (box.width < 64 || box.height < 64)
                continue;
            Picture picture;
            if (ReadWindow(display, w, &picture))
                best = std::max(best, CountColourful(picture));
        }
        return best;
    }

    // Starts the preview host, which starts the saver in its window, and
    // waits until the saver draws there: on the screen inside the host where
    // the Wine under test shows it, else into a GL window of the host's size.
    // None, with a failure, if it never does.
    Window StartPreviewHost()
    {
        pid = StartWine({PREVIEW_HOST, WindowsPath(WIRLO_SCR)});
        Window host = WaitForWindow("Wirlo preview host");
        if (!host)
            return None;
        // Wine may map the host before it gives it its final size: the box
        // to look in is the host's at each look, not at the first.
        Box hostBox = {};
        if (WineShowsChildGlOnScreen()) {
            if (WaitFor(
                    [&] {
                        hostBox = RootGeometry(display, host);
                        int wanted = hostBox.width * hostBox.height / 1000;
                        return ColourfulOnScreen(display, hostBox).inside > wanted;
                    },
                    TIMEOUT_MS))
                return host;
            ADD_FAILURE() << "no knot on the screen inside the host";
            return None;
        }
        if (WaitFor(
                [&] {
                    hostBox = RootGeometry(display, host);
                    for (Window w : Descendants(display, DefaultRootWindow(display))) {
                        Box b = RootGeometry(display, w);
                        if (w != host && b.width == hostBox.width && b.height == hostBox.height)
                            return true;
                    }
                    return false;
                },
                TIMEOUT_MS))
            return host;
        ADD_FAILURE() << "no GL window of the host's size (" << hostBox.width << "x"
                      << hostBox.height << ")";
        return None;
    }
};

TEST_F(WineSaver, FullScreenDrawsTheKnotOverTheScreenAndAPointerMoveEndsIt)
{
    MovePointer(display, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2);
    Start({WIRLO_SCR, "/s"});
    Window saver = WaitForWindow("Screen Saver");
    Box box = RootGeometry(display, saver);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, SCREEN_WIDTH) << "the saver covers the whole screen";
    EXPECT_EQ(box.height, SCREEN_HEIGHT);

    // A tenth of a percent of the screen in saturated colour is no accident.
    int wanted = SCREEN_WIDTH * SCREEN_HEIGHT / 1000;
    std::function<bool()> drawn = [&] { return MostColourfulWindow() > wanted; };
    if (WineShowsChildGlOnScreen())
        drawn = [&] { return ColourfulOnScreen(display, box).inside > wanted; };
    EXPECT_TRUE(WaitFor(drawn, TIMEOUT_MS)) << "no knot drawn";
    EXPECT_FALSE(WaitExit(pid, 0).finished) << "ended without input";

    MovePointer(display, SCREEN_WIDTH / 2 + 60, SCREEN_HEIGHT / 2 + 40);
    EXPECT_EQ(ExpectExit("a pointer move"), 0);
}

TEST_F(WineSaver, ConfigureShowsTheDialogAndReturnEndsItWithOne)
{
    Start({WIRLO_SCR, "/c"});
    Window dialog = WaitForWindow("Wirlo");
    ASSERT_NE(dialog, None);
    ExitResult ended = ReturnOnDialog(dialog, pid, TIMEOUT_MS);
    pid = ended.finished ? 0 : pid;
    EXPECT_TRUE(ended.finished && !ended.signalled) << "still running after Return";
    EXPECT_EQ(ended.code, 1);
}

TEST_F(WineSaver, PreviewRunsInTheHostAndEndsWithZeroWhenTheHostGoes)
{
    Window host = StartPreviewHost();
    ASSERT_NE(host, None);
    if (WineShowsChildGlOnScreen()) {
        EXPECT_EQ(ColourfulOnScreen(display, RootGeometry(display, host)).outside, 0)
            << "the preview draws on the screen outside its host";
    }

    SendCloseRequest(display, host);
    // The host waits for the saver and passes on its exit code.
    EXPECT_EQ(ExpectExit("the host window was closed"), 0);
}

// A host that goes while the preview's window is being made, before the
// saver's CreateWindow has returned, went as it may at any later moment:
// the preview ends with 0, as it does when the host goes once it draws.
TEST_F(WineSaver, PreviewWhoseHostGoesWhileItsWindowIsMadeEndsWithZero)
{
    Start({PREVIEW_HOST, "/close-at-child", WindowsPath(WIRLO_SCR)});
    EXPECT_EQ(ExpectExit("the host closed itself as the preview's window was made"), 0);
}

// Wine destroys the windows of a killed process without telling the preview
// inside them, which belongs to another process; the preview must find out
// by itself and end, leaving no process behind.
TEST_F(WineSaver, PreviewEndsSoonAfterItsHostsProcessIsKilled)
{
    const std::string saverPath = WindowsPath(WIRLO_SCR);
    std::vector<double> seconds;
    for (int round = 0; round < KILLED_HOST_ROUNDS; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(StartPreviewHost(), None);
        ASSERT_EQ(CountRunning(saverPath), 1) << "one saver in the host";
        auto killed = std::chrono::steady_clock::now();
        KillProgram(pid);
        pid = 0;
        bool ended = WaitFor([&] { return CountRunning(saverPath) == 0; }, KILLED_HOST_LIMIT_MS);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed)
                              .count());
        ASSERT_TRUE(ended) << "the saver still runs " << KILLED_HOST_LIMIT_MS
                           << " ms after its host's process was killed";
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("preview gone after its host's process was killed: median %.2f s, at most %.2f s "
                "(%d runs)\n",
                seconds[seconds.size() / 2], seconds.back(), KILLED_HOST_ROUNDS);
}

TEST_F(WineSaver, UnusableCommandLinesEndWithMinusOne)
{
    const std::vector<std::vector<std::string>> lines = {
        {"/x"}, {"/p"}, {"/p", "4000000000"}, {"/l", "abc"}, {"/a"}, {"7"},
    };
    for (const std::vector<std::string>& args : lines) {
        std::vector<std::string> argv = {WIRLO_SCR};
        argv.insert(argv.end(), args.begin(), args.end());
        Start(argv);
        EXPECT_EQ(ExpectExit(args[0].c_str()), EXIT_REFUSED) << args[0];
    }
}
