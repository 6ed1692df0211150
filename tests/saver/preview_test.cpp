// build/wirlo /p ID and /l ID: the knot inside a window of another client.
#include "tests/saver/saver_session.h"

#include <X11/Xutil.h>

namespace {

constexpr int HOST_WIDTH = 320, HOST_HEIGHT = 240;

class Preview : public SaverSession {
protected:
    void StartPreview(const char* mode, Window host)
    {
        StartSaver({mode, std::to_string(host)});
        ASSERT_TRUE(WaitForKnotIn(host));
    }

    void ExpectEndsCleanly()
    {
        ExitResult result = WaitSaverExit();
        ASSERT_TRUE(result.finished) << "still running";
        EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
        EXPECT_EQ(result.code, 0);
    }

    Window ChildNamed(Window parent, const char* name)
    {
        Window root, up, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XQueryTree(display, parent, &root, &up, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            char* title = nullptr;
            if (XFetchName(display, children[i], &title) && title && std::string(title) == name)
                found = children[i];
            if (title)
                XFree(title);
        }
        if (children)
            XFree(children);
        return found;
    }

    void ExpectFills(Window window, int width, int height)
    {
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        EXPECT_EQ(attributes.x, 0);
        EXPECT_EQ(attributes.y, 0);
        EXPECT_EQ(attributes.width, width);
        EXPECT_EQ(attributes.height, height);
    }
};

class PreviewMode : public Preview, public ::testing::WithParamInterface<const char*> {};

TEST_P(PreviewMode, DrawsInTheHostIgnoresInputAndEndsWithIt)
{
    Window host = CreateHostWindow(display, 100, 100, HOST_WIDTH, HOST_HEIGHT);
    StartPreview(GetParam(), host);
    Window preview = ChildNamed(host, "Preview");
    ASSERT_NE(preview, 0u);
    ExpectFills(preview, HOST_WIDTH, HOST_HEIGHT);
    Window view = ChildNamed(preview, "Saver");
    ASSERT_NE(view, 0u);
    ExpectFills(view, HOST_WIDTH, HOST_HEIGHT);
    EXPECT_EQ(FindWindowByName(display, "Screen Saver"), 0u);

    // A user clicking and typing over the settings dialog's preview.
    MovePointer(display, 150, 150);
    MovePointer(display, 250, 250);
    ClickButton(display, 1);
    ClickButton(display, 3);
    PressKey(display, "a");
    ASSERT_TRUE(WaitForTwoNewFrames(host));
    EXPECT_TRUE(StillRunning());

    XDestroyWindow(display, host);
    XSync(display, False);
    ExpectEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Switches, PreviewMode, ::testing::Values("/p", "/l", "-P"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[1] == 'P' ? "UpperP" : info.param + 1);
                         });

// Whatever the host's visual, the preview brings its own.
TEST_F(Preview, DrawsInAHostOfAnotherVisual)
{
    XVisualInfo wanted = {};
    wanted.depth = 32;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* visuals =
        XGetVisualInfo(display, VisualDepthMask | VisualClassMask, &wanted, &count);
    if (!visuals)
        GTEST_SKIP() << "this server has no 32-bit visual";
    XSetWindowAttributes attributes = {};
    attributes.colormap =
        XCreateColormap(display, DefaultRootWindow(display), visuals[0].visual, AllocNone);
    Window host = XCreateWindow(display, DefaultRootWindow(display), 50, 50, HOST_WIDTH,
                                HOST_HEIGHT, 0, 32, InputOutput, visuals[0].visual,
                                CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XFree(visuals);
    XMapWindow(display, host);
    XSync(display, False);

    StartPreview("/p", host);
    XDestroyWindow(display, host);
    XSync(display, False);
    ExpectEndsCleanly();
}

// The host's owner may tear it down while a frame is being drawn and
// swapped; that must never take the saver down with it.
TEST_F(Preview, HostDestroyedWhileDrawingEndsCleanlyEveryTime)
{
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Window host = CreateHostWindow(display, 10 * round, 20, HOST_WIDTH, HOST_HEIGHT);
        StartPreview("/p", host);
        // Vary where in the frame the destruction lands.
        for (int frames = 0; frames < round % 3; ++frames)
            ASSERT_TRUE(WaitForTwoNewFrames(host));
        XDestroyWindow(display, host);
        XSync(display, False);
        ExpectEndsCleanly();
    }
}

}  // namespace
