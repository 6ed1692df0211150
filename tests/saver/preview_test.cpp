// build/wirlo /p ID and /l ID: the knot inside a window of another client.
#include "tests/support/saver_session.h"
#include "tests/support/x_tree.h"

#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int HOST_WIDTH = 320, HOST_HEIGHT = 240;
// Generous, for a loaded machine: the end is normally a matter of milliseconds.
constexpr int KILLED_HOST_LIMIT_MS = 5000;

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
    Window preview = ChildNamed(display, host, "Preview");
    ASSERT_NE(preview, 0u);
    ExpectFills(preview, HOST_WIDTH, HOST_HEIGHT);
    Window view = ChildNamed(display, preview, "Saver");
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

// The host's process killed: the X server destroys its windows, and with the
// host the preview's windows inside it, and the preview ends as it does when
// the host is destroyed.
TEST_F(Preview, EndsSoonAfterTheHostsProcessIsKilled)
{
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t hostProcess = fork();
    ASSERT_GE(hostProcess, 0);
    if (hostProcess == 0) {
        // A client of its own; the test's connection is left alone.
        close(channel[0]);
        Display* own = XOpenDisplay(server.name.c_str());
        Window host = own ? CreateHostWindow(own, 100, 100, HOST_WIDTH, HOST_HEIGHT) : 0;
        if (write(channel[1], &host, sizeof host) != (ssize_t)sizeof host)
            _exit(1);
        for (;;)
            pause();
    }
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0)
                KillProgram(pid);
        }
    } reaper{hostProcess};
    close(channel[1]);
    Window host = 0;
    ASSERT_EQ(read(channel[0], &host, sizeof host), (ssize_t)sizeof host);
    close(channel[0]);
    ASSERT_NE(host, 0u) << "the host process made no window";
    StartPreview("/p", host);

    auto killed = std::chrono::steady_clock::now();
    KillProgram(hostProcess);
    reaper.pid = 0;
    ExitResult result = WaitSaverExit(KILLED_HOST_LIMIT_MS);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    ASSERT_TRUE(result.finished) << "still running " << KILLED_HOST_LIMIT_MS
                                 << " ms after its host's process was killed";
    EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
    EXPECT_EQ(result.code, 0);
    std::printf("preview ended %.3f s after its host's process was killed\n", seconds);
}

}  // namespace
