// build/wirlo /s on a private Xvfb: what a user sees and does.
#include "tests/support/saver_session.h"

#include <X11/extensions/Xfixes.h>
#include <csignal>
#include <functional>

namespace {

// Runs the saver with /s as a separate process on a private X server and judges it from outside,
// by its windows, screen pictures, reaction to input and signals, and exit status. StartFullScreen
// puts the pointer at the start point, launches the process and waits for the knot; a test then
// acts on the saver and reads how it ended. Where the saver must survive the action, the test ends
// it afterwards with a key or a signal. The pointer moves in the input table are offsets from the
// start point.
constexpr int START_X = 500, START_Y = 400;

class FullScreen : public SaverSession {
protected:
    void StartFullScreen()
    {
        // The pointer has to be in place before the launch, and XSync makes the server carry the
        // move out first; a move arriving later could count as the user's input.
        MovePointer(display, START_X, START_Y);
        XSync(display, False);
        StartSaver({"/s"});
        WaitForFullScreenKnot();
    }

    void ExpectEndsCleanly(int timeoutMs = EXIT_TIMEOUT_MS)
    {
        ExitResult result = WaitSaverExit(timeoutMs);
        // A fatal failure here returns from this helper alone, and the calling test goes on.
        ASSERT_TRUE(result.finished) << "still running after " << timeoutMs << " ms";
        EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
        EXPECT_EQ(result.code, 0);
    }
};

void ExpectCoversScreen(Display* display, const char* name)
{
    Window window = FindWindowByName(display, name);
    ASSERT_NE(window, 0u) << name;
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    int x, y;
    Window child;
    // The attributes give a position relative to the parent, so the window's origin is translated
    // to root coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 0) << name;
    EXPECT_EQ(y, 0) << name;
    EXPECT_EQ(attributes.width, 1024) << name;
    EXPECT_EQ(attributes.height, 768) << name;
    EXPECT_EQ(attributes.map_state, IsViewable) << name;
}

TEST_F(FullScreen, CoversTheScreenAndTheKnotMoves)
{
    StartFullScreen();
    ExpectCoversScreen(display, "Screen Saver");
    ExpectCoversScreen(display, "Saver");

    Picture first, later;
    ASSERT_TRUE(ReadScreen(display, &first));
    EXPECT_TRUE(WaitFor(
        [&] {
            // One and the same picture must show the knot and differ from the first, so a screen
            // gone blank does not pass as movement.
            return ReadScreen(display, &later) && ShowsKnot(later) &&
                   CountDifferent(first, later) > 1000;
        },
        START_TIMEOUT_MS));

    PressKey(display, "a");
    ExpectEndsCleanly();
}

bool CursorIsBlank(Display* display)
{
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return false;
    bool blank = true;
    // The top byte of an ARGB pixel is its alpha: a cursor is blank when every pixel is fully
    // transparent, whatever its colour bits.
    for (int i = 0; i < image->width * image->height; ++i)
        blank = blank && (image->pixels[i] >> 24) == 0;
    XFree(image);
    return blank;
}

TEST_F(FullScreen, HidesTheCursor)
{
    int event, error;
    ASSERT_TRUE(XFixesQueryExtension(display, &event, &error));
    ASSERT_FALSE(CursorIsBlank(display)) << "the server's own cursor should show before";
    StartFullScreen();
    EXPECT_TRUE(WaitFor([&] { return CursorIsBlank(display); }, START_TIMEOUT_MS));
    PressKey(display, "a");
    ExpectEndsCleanly();
}

struct InputCase {
    const char* name;
    std::function<void(Display*)> act;
    bool ends;
};

// Moves are named by the sum of both axes: (-2, +2) is 4 and must be ignored, (+3, -2) is 5 and
// must end the saver.
const InputCase INPUT_CASES[] = {
    {"KeyPress", [](Display* d) { PressKey(d, "a"); }, true},
    {"ModifierKey", [](Display* d) { PressKey(d, "Shift_L"); }, true},
    {"LeftButton", [](Display* d) { ClickButton(d, 1); }, true},
    {"MiddleButton", [](Display* d) { ClickButton(d, 2); }, true},
    {"RightButton", [](Display* d) { ClickButton(d, 3); }, true},
    {"WheelIsNoButton", [](Display* d) { ClickButton(d, 4); }, false},
    {"ThreePixelMove", [](Display* d) { MovePointer(d, START_X + 2, START_Y + 1); }, false},
    {"FourPixelMove", [](Display* d) { MovePointer(d, START_X - 2, START_Y + 2); }, false},
    {"FivePixelMove", [](Display* d) { MovePointer(d, START_X + 3, START_Y - 2); }, true},
    {"TenPixelMove", [](Display* d) { MovePointer(d, START_X + 7, START_Y + 3); }, true},
    {"FocusTakenAway",
     [](Display* d) {
         XSetInputFocus(d, DefaultRootWindow(d), RevertToNone, CurrentTime);
         // Nothing after this talks to the server before the wait for the exit, so an unflushed
         // request could stay in Xlib's buffer.
         XFlush(d);
     },
     true},
};

void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

class FullScreenInput : public FullScreen, public ::testing::WithParamInterface<InputCase> {};

TEST_P(FullScreenInput, EndsOnlyOnUserInput)
{
    StartFullScreen();
    GetParam().act(display);
    if (GetParam().ends) {
        // A user expects the desktop back within a second.
        ExpectEndsCleanly(1000);
        return;
    }
    // New frames show that the loop still runs, which a live process alone would not.
    ASSERT_TRUE(WaitForTwoNewFrames(DefaultRootWindow(display)));
    EXPECT_TRUE(StillRunning());
    PressKey(display, "a");
    ExpectEndsCleanly();
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FullScreenInput, ::testing::ValuesIn(INPUT_CASES),
                         [](const ::testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FullScreen, SecondInstanceLeavesTheFirstInFront)
{
    StartFullScreen();
    pid_t first = saver;
    ExitResult second = RunProgram({WirloPath(), "/s"}, server.name, EXIT_TIMEOUT_MS);
    ASSERT_TRUE(second.finished);
    EXPECT_FALSE(second.signalled);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(CountWindowsByName(display, "Screen Saver"), 1);
    ASSERT_EQ(saver, first);
    ASSERT_TRUE(WaitForTwoNewFrames(DefaultRootWindow(display)));
    EXPECT_TRUE(StillRunning());
    PressKey(display, "a");
    ExpectEndsCleanly();
}

// Started as a shell's background job is, with SIGINT ignored: the terminal's
// interrupt is not for it, and it draws on; SIGTERM still ends it.
TEST_F(FullScreen, ASignalItsParentIgnoresStaysIgnored)
{
    // An ignored signal stays ignored across exec, and exec keeps the shell's process id, so the
    // signals below reach the saver itself.
    launcher = {"sh", "-c", "trap '' INT; exec \"$0\" \"$@\""};
    StartFullScreen();
    kill(saver, SIGINT);
    // Caught, the signal would end the loop before a second frame.
    ASSERT_TRUE(WaitForTwoNewFrames(DefaultRootWindow(display)));
    ASSERT_TRUE(StillRunning()) << "ended by an ignored SIGINT";
    kill(saver, SIGTERM);
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.code, SIGTERM);
}

TEST_F(FullScreen, LosingTheServerEndsItWithAnError)
{
    StartFullScreen();
    // Our own connection is closed first, because Xlib by default exits a process that finds its
    // server gone, and here that would be the test.
    XCloseDisplay(display);
    display = nullptr;
    kill(server.pid, SIGKILL);
    ExitResult result = WaitSaverExit();
    ASSERT_TRUE(result.finished) << "hangs without its X server";
    EXPECT_FALSE(result.signalled) << "killed by signal " << result.code;
    EXPECT_NE(result.code, 0);
}

}  // namespace
