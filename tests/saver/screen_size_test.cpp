// /s while the screen changes size, as when a monitor is plugged in or a
// laptop docked: the saver keeps covering the whole screen and draws for its
// new size.
#include "tests/support/x_fixture.h"

#include <string>

namespace {

// What the test's desktop shows wherever nothing covers the root.
constexpr unsigned long DESKTOP_PIXEL = 0x3060a0;

struct Size {
    int width, height;
};

class ScreenSize : public XSessionTest {
protected:
    void SetUp() override
    {
        bool skipped = false;
        if (!OpenNested(1024, 768, &skipped) && skipped)
            GTEST_SKIP() << "Xephyr or xrandr is not installed (tools/install-deps.sh test)";
        ASSERT_NE(display, nullptr) << "Xephyr did not start";
        Window root = DefaultRootWindow(display);
        XSetWindowBackground(display, root, DESKTOP_PIXEL);
        XClearWindow(display, root);
        // Near the far corner, where each smaller screen moves it inside.
        MovePointer(display, 1000, 750);
        XSync(display, False);
    }

    // Where a window of ours lies on the screen; false if it is not there.
    bool Geometry(const char* name, int* x, int* y, Size* size)
    {
        Window window = FindWindowByName(display, name);
        XWindowAttributes attributes;
        Window child;
        if (!window || !XGetWindowAttributes(display, window, &attributes) ||
            attributes.map_state != IsViewable)
            return false;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
        *size = {attributes.width, attributes.height};
        return true;
    }

    // The saver window and its view over the whole screen, the knot drawn
    // for the screen's size and none of the desktop to be seen.
    bool CoversScreen(Size screen)
    {
        what.clear();
        for (const char* name : {"Screen Saver", "Saver"}) {
            int x, y;
            Size size;
            if (!Geometry(name, &x, &y, &size)) {
                what = std::string("no window ") + name;
                return false;
            }
            if (x != 0 || y != 0 || size.width != screen.width || size.height != screen.height) {
                what = std::string(name) + " at " + std::to_string(x) + "," + std::to_string(y) +
                       ", " + std::to_string(size.width) + "x" + std::to_string(size.height);
                return false;
            }
        }
        Picture picture;
        if (!ReadScreen(display, &picture))
            return false;
        int desktop = 0;
        for (uint32_t pixel : picture.pixels)
            desktop += (pixel & 0xFFFFFF) == DESKTOP_PIXEL;
        Spread knot = ColourSpread(picture);
        what = std::to_string(desktop) + " pixels of desktop; knot's colours " +
               std::to_string(knot.count) + " from (" + std::to_string(knot.left) + "," +
               std::to_string(knot.top) + ") to (" + std::to_string(knot.right) + "," +
               std::to_string(knot.bottom) + ")";
        // A knot's shade may match the desktop's now and then, a few pixels.
        return desktop < 100 && KnotFits(knot, screen.width, screen.height);
    }

    std::string what;  // why the screen was not covered, at the last look
};

TEST_F(ScreenSize, FullScreenFollowsTheScreenThroughEveryNewSize)
{
    StartSaver({"/s"});
    ASSERT_TRUE(WaitFor([&] { return CoversScreen({1024, 768}); }, START_TIMEOUT_MS)) << what;
    // Larger, smaller than at the start, smaller still, and larger again
    // with another shape.
    for (Size size : {Size{1600, 1200}, Size{800, 600}, Size{640, 480}, Size{1280, 1024}}) {
        const std::string mode = std::to_string(size.width) + "x" + std::to_string(size.height);
        ASSERT_TRUE(SetScreenSize(size.width, size.height)) << "xrandr -s " << mode;
        EXPECT_TRUE(WaitFor([&] { return CoversScreen(size); }, START_TIMEOUT_MS))
            << "screen " << mode << ": " << what;
        ASSERT_TRUE(SaverRunning()) << "a new screen size, or the pointer it moved, ended it";
    }
    PressKey(display, "a");
    ExitResult end = WaitSaverExit();
    ASSERT_TRUE(end.finished) << "a key did not end it";
    EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

}  // namespace
