// A host far larger than the screen: only a screen's worth of it can ever be
// seen, and the saver's windows inside it, and what the GL library holds for
// them, are no larger than that.
#include "tests/support/x_fixture.h"

// After gtest, which x_fixture.h includes first: Xlib defines None and Bool.
#include "tests/support/hosted_saver.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Text(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The resident memory of a process, in MB; -1 if it is gone.
long ResidentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field;
    long kb;
    while (status >> field)
        if (field == "VmRSS:" && status >> kb)
            return kb / 1024;
    return -1;
}

// Far above what the saver holds for a 1024x768 screen (under 100 MB), far
// below what a view of the host's size held (1.7 GB for 16384x16384).
constexpr long RESIDENT_BOUND_MB = 512;

class GiantHost : public XSessionTest {
protected:
    // The saver window inside host, and the view inside that, each of size;
    // the knot drawn for that size in the top-left corner of the screen.
    bool DrawsAtSize(Window host, Size size)
    {
        what.clear();
        Window window = host;
        for (const char* name : {"saver window", "view"}) {
            std::vector<Window> inside = Children(display, window);
            Size s;
            window = inside.size() == 1 ? inside[0] : 0;
            if (!window || !SizeOf(display, window, &s)) {
                what = std::string("no ") + name;
                return false;
            }
            if (s.width != size.width || s.height != size.height) {
                what = std::string(name) + " " + Text(s);
                return false;
            }
        }
        Picture picture;
        if (!ReadWindow(display, window, &picture))
            return false;
        Spread knot = ColourSpread(picture);
        what = "knot's colours " + std::to_string(knot.count) + " from (" +
               std::to_string(knot.left) + "," + std::to_string(knot.top) + ") to (" +
               std::to_string(knot.right) + "," + std::to_string(knot.bottom) + ")";
        return KnotFits(knot, size.width, size.height);
    }

    std::string what;  // what was wrong at the last look
};

TEST_F(GiantHost, ItsWindowsAndMemoryFollowTheScreenNotTheHost)
{
    ASSERT_TRUE(Open(1024, 768));
    const struct {
        const char* name;
        std::vector<std::string> args;  // "HOST" stands for the host's id in decimal
        Size start, later;              // later {0, 0}: no change
        Size shown;
    } cases[] = {
        {"32767x32767, -window-id", {"-window-id", "HOST"}, {32767, 32767}, {0, 0}, {1024, 768}},
        {"16384x16384, /p", {"/p", "HOST"}, {16384, 16384}, {0, 0}, {1024, 768}},
        {"wide and low", {"-window-id", "HOST"}, {32767, 500}, {0, 0}, {1024, 500}},
        {"grown to 32767x32767 while followed", {"-window-id", "HOST"}, {640, 480},
         {32767, 32767}, {1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window host = CreateHostWindow(display, 0, 0, c.start.width, c.start.height);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "HOST" ? std::to_string(host) : a);
        StartSaver(args);
        Size first = c.later.width ? c.start : c.shown;
        EXPECT_TRUE(WaitFor([&] { return DrawsAtSize(host, first); }, START_TIMEOUT_MS))
            << Text(first) << ": " << what;
        if (c.later.width) {
            XResizeWindow(display, host, (unsigned)c.later.width, (unsigned)c.later.height);
            XSync(display, False);
            EXPECT_TRUE(WaitFor([&] { return DrawsAtSize(host, c.shown); }, START_TIMEOUT_MS))
                << Text(c.shown) << ": " << what;
        }
        ASSERT_TRUE(SaverRunning()) << "ended with " << WaitSaverExit(0).code;
        long resident = ResidentMb(saver);
        std::printf("%s: resident %ld MB\n", c.name, resident);
        EXPECT_GT(resident, 0);
        EXPECT_LT(resident, RESIDENT_BOUND_MB);
        XDestroyWindow(display, host);
        XSync(display, False);
        ExitResult end = WaitSaverExit();
        EXPECT_TRUE(end.finished && !end.signalled && end.code == 0)
            << "the host's end ended it with " << end.code;
    }
}

// A screen that grows shows more of a host larger than it was: the saver's
// windows grow with it, up to the host's own size.
TEST_F(GiantHost, AScreenThatGrowsShowsMoreOfTheHost)
{
    bool skipped = false;
    if (!OpenNested(640, 480, &skipped) && skipped)
        GTEST_SKIP() << "Xephyr or xrandr is not installed (tools/install-deps.sh test)";
    ASSERT_NE(display, nullptr) << "Xephyr did not start";
    Window host = CreateHostWindow(display, 0, 0, 1200, 900);
    StartSaver({"-window-id", std::to_string(host)});
    ASSERT_TRUE(WaitFor([&] { return DrawsAtSize(host, {640, 480}); }, START_TIMEOUT_MS)) << what;
    for (Size screen : {Size{1024, 768}, Size{1600, 1200}, Size{800, 600}}) {
        ASSERT_TRUE(SetScreenSize(screen.width, screen.height)) << Text(screen);
        Size shown = {std::min(screen.width, 1200), std::min(screen.height, 900)};
        EXPECT_TRUE(WaitFor([&] { return DrawsAtSize(host, shown); }, START_TIMEOUT_MS))
            << "screen " << Text(screen) << ": " << what;
    }
}

}  // namespace
