// Wirlo hosted the way X screen-saver daemons host it: inside a window it is
// handed, following that window's size, ended by SIGTERM or by the window
// going away.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/hosted_saver.h"
#include "tests/support/x_fixture.h"
#include "tests/support/x_tree.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Hex(Window window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", (unsigned long)window);
    return text;
}

class DaemonHost : public XSessionTest {
protected:
    void SetUp() override { ASSERT_TRUE(Open(serverWidth, serverHeight)); }

    bool WaitForKnot(Window window, Size size, int timeoutMs = 30000)
    {
        return WaitFor(
            [&] {
                Picture picture;
                last = {};
                if (!ReadWindow(display, window, &picture) || picture.width != size.width ||
                    picture.height != size.height)
                    return false;
                last = ColourSpread(picture);
                return SaverFills(display, window, size) && KnotFits(last, size.width, size.height);
            },
            timeoutMs);
    }

    int serverWidth = 800, serverHeight = 600;
    Spread last;
};

TEST_F(DaemonHost, FollowsTheHostWindowThroughEveryResize)
{
    Window host = CreateHostWindow(display, 0, 0, 200, 150);
    StartSaver({"-window-id", Hex(host)});
    ASSERT_TRUE(WaitForKnot(host, {200, 150})) << "no knot in the 200x150 host";

    // Larger, then wide, then tall and narrower than before.
    for (Size size : {Size{640, 480}, Size{720, 200}, Size{180, 560}}) {
        XResizeWindow(display, host, (unsigned)size.width, (unsigned)size.height);
        XSync(display, False);
        EXPECT_TRUE(WaitForKnot(host, size))
            << "host " << size.width << "x" << size.height << ": colours " << last.count
            << " from (" << last.left << "," << last.top << ") to (" << last.right << ","
            << last.bottom << ")";
    }
    kill(saver, SIGTERM);
    ExitResult end = WaitExit(saver, 5000);
    saver = 0;
    // A daemon's SIGTERM ends it by that signal, which daemons log as a normal end.
    EXPECT_TRUE(end.finished && end.signalled && end.code == SIGTERM);
}

TEST_F(DaemonHost, SizesThatArriveTogetherEndAtTheLastOne)
{
    // While the saver is stopped the host goes elsewhere and back, so that
    // it reads both sizes at once, before the server has confirmed the
    // first size it asked for its own windows.
    Window host = CreateHostWindow(display, 0, 0, 200, 150);
    StartSaver({"-window-id", Hex(host)});
    ASSERT_TRUE(WaitForKnot(host, {200, 150})) << "no knot in the 200x150 host";
    kill(saver, SIGSTOP);
    XResizeWindow(display, host, 300, 40);
    XResizeWindow(display, host, 200, 150);
    XSync(display, False);
    kill(saver, SIGCONT);
    EXPECT_TRUE(WaitForKnot(host, {200, 150})) << "the saver stayed at the passing size";
}

std::string Fill(const std::string& text, Window host)
{
    if (text == "HOST")
        return Hex(host);
    if (text == "HOSTDEC")
        return std::to_string(host);
    return text;
}

// Every way of handing it the root window: each is the desktop, as -root
// alone makes it, and no managed child of the root titled "Preview".
struct RootCase {
    const char* name;
    std::vector<std::string> args;  // "HOST" and "HOSTDEC" stand for the root's id
    const char* hostEnv;            // $XSCREENSAVER_WINDOW, with the same stand-ins
};

const RootCase ROOT_CASES[] = {
    {"-root, no daemon's window", {"-root"}, nullptr},
    {"-window-id of the root", {"-window-id", "HOST"}, nullptr},
    {"-root in the root as the daemon's window", {"-root"}, "HOST"},
    {"the saver's own preview of the root", {"/p", "HOSTDEC"}, nullptr},
};

// Xvfb keeps the size it started with; Xephyr, nested in it, changes its
// screen's size through RandR as a monitor's would.
class RandrScreen : public DaemonHost {
protected:
    void SetUp() override
    {
        bool skipped = false;
        if (!OpenNested(640, 480, &skipped) && skipped)
            GTEST_SKIP() << "Xephyr or xrandr is not installed (tools/install-deps.sh test)";
        ASSERT_NE(display, nullptr) << "Xephyr did not start";
    }

    void ExpectFollowsScreen(const RootCase& c)
    {
        Window root = DefaultRootWindow(display);
        ASSERT_TRUE(SetScreenSize(640, 480));
        std::vector<std::string> args, env;
        for (const std::string& a : c.args)
            args.push_back(Fill(a, root));
        if (c.hostEnv)
            env.push_back("XSCREENSAVER_WINDOW=" + Fill(c.hostEnv, root));
        StartSaver(args, env);
        Window desktop = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                std::vector<Window> top = Children(display, root);
                desktop = top.size() == 1 ? top[0] : 0;
                return desktop != 0;
            },
            30000));
        ASSERT_TRUE(WaitForKnot(desktop, {640, 480})) << "no knot over the 640x480 screen";
        for (Size size : {Size{800, 600}, Size{320, 240}, Size{1024, 768}}) {
            ASSERT_TRUE(SetScreenSize(size.width, size.height)) << size.width << "x" << size.height;
            EXPECT_TRUE(WaitForKnot(desktop, size))
                << "screen " << size.width << "x" << size.height << ": colours " << last.count
                << " from (" << last.left << "," << last.top << ") to (" << last.right << ","
                << last.bottom << ")";
        }
        kill(saver, SIGTERM);
        ExitResult end = WaitExit(saver, 10000);
        if (end.finished)
            saver = 0;
        EXPECT_TRUE(end.finished && end.signalled && end.code == SIGTERM);
        EXPECT_TRUE(WaitFor([&] { return Children(display, root).empty(); }, 10000))
            << "its desktop window is left behind";
    }
};

// The desktop of -root, and of the root handed as a host, takes every new
// size of the root.
TEST_F(RandrScreen, DesktopFollowsTheScreenThroughRandrResizes)
{
    for (const RootCase& c : ROOT_CASES) {
        SCOPED_TRACE(c.name);
        ExpectFollowsScreen(c);
        if (HasFatalFailure())
            return;
    }
}

// How a hosted Wirlo is started and ended, as daemons do it.
enum HostKind { OWN_WINDOW, ROOT_WINDOW };
enum Ending { BY_SIGTERM, BY_HOST_GONE };

struct EndCase {
    const char* name;
    std::vector<std::string> args;  // "HOST" and "HOSTDEC" stand for the host window's id
    const char* hostEnv;            // $XSCREENSAVER_WINDOW, with the same stand-ins
    HostKind host;
    Ending ending;
};

const EndCase END_CASES[] = {
    {"window-id, SIGTERM", {"-window-id", "HOST"}, nullptr, OWN_WINDOW, BY_SIGTERM},
    {"window-id, host gone", {"--window-id", "HOSTDEC"}, nullptr, OWN_WINDOW, BY_HOST_GONE},
    {"root in daemon window, SIGTERM", {"-root"}, "HOST", OWN_WINDOW, BY_SIGTERM},
    {"root in daemon window, host gone", {"--root"}, "HOSTDEC", OWN_WINDOW, BY_HOST_GONE},
    {"root window itself, SIGTERM", {"--root"}, nullptr, ROOT_WINDOW, BY_SIGTERM},
};

TEST_F(DaemonHost, InputEndsNothingAndTheEndFreesEverything)
{
    for (const EndCase& c : END_CASES) {
        SCOPED_TRACE(c.name);
        const int clientsBefore = CountClients(display);
        Window host = DefaultRootWindow(display);
        Size size = {800, 600};
        if (c.host == OWN_WINDOW) {
            host = CreateHostWindow(display, 100, 50, 320, 240);
            size = {320, 240};
        }
        std::vector<std::string> argv = {WirloPath()};
        for (const std::string& a : c.args)
            argv.push_back(Fill(a, host));
        std::vector<std::string> env;
        if (c.hostEnv)
            env.push_back("XSCREENSAVER_WINDOW=" + Fill(c.hostEnv, host));
        saver = SpawnProgram(argv, server.name, env);
        ASSERT_TRUE(WaitForKnot(host, size)) << "no knot in the host";
        EXPECT_GT(CountClients(display), clientsBefore);

        // A user at the keyboard: the daemon decides what that means, not Wirlo.
        MovePointer(display, 150, 100);
        MovePointer(display, 300, 250);
        ClickButton(display, 1);
        PressKey(display, "space");
        XSync(display, False);
        Picture first, now;
        ASSERT_TRUE(ReadWindow(display, host, &first));
        EXPECT_TRUE(WaitFor([&] { return ReadWindow(display, host, &now) && CountDifferent(first, now) > 0; }, 10000))
            << "the knot stopped turning";
        EXPECT_FALSE(WaitExit(saver, 0).finished) << "input ended the saver";

        ExitResult end;
        if (c.ending == BY_SIGTERM) {
            kill(saver, SIGTERM);
            end = WaitExit(saver, 1000);
        } else {
            XDestroyWindow(display, host);
            XSync(display, False);
            end = WaitExit(saver, 10000);
        }
        if (!end.finished)
            KillProgram(saver);
        saver = 0;
        EXPECT_TRUE(end.finished) << "still running";
        if (c.ending == BY_SIGTERM) {
            // Released everything, then ended by the daemon's own signal.
            EXPECT_TRUE(end.signalled) << "exited with " << end.code;
            EXPECT_EQ(end.code, SIGTERM);
        } else {
            EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
            EXPECT_EQ(end.code, 0);
        }
        EXPECT_TRUE(WaitFor([&] { return CountClients(display) == clientsBefore; }, 10000))
            << "the saver's connection outlived it";
        if (c.host == OWN_WINDOW && c.ending == BY_SIGTERM)
            XDestroyWindow(display, host);
        XSync(display, False);
    }
}

struct RefusedCase {
    std::vector<std::string> args;
    const char* hostEnv;
};

const RefusedCase REFUSED_CASES[] = {
    {{"-window-id", "0x1fffff0"}, nullptr},  // no such window
    {{"-window-id"}, nullptr},
    {{"--window-id", "host"}, nullptr},
    {{"--window-id=0"}, nullptr},
    {{"-root"}, "0x1fffff0"},
    {{"-root"}, "the daemon's window"},
    {{"-root", "-fps=on"}, nullptr},
    {{"-root", "-bogus"}, nullptr},
};

TEST_F(DaemonHost, RefusesWhatItCannotHonourWithMinusOne)
{
    for (const RefusedCase& c : REFUSED_CASES) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + a;
        SCOPED_TRACE("args:" + shown);
        std::vector<std::string> argv = {WirloPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<std::string> env;
        if (c.hostEnv)
            env.push_back(std::string("XSCREENSAVER_WINDOW=") + c.hostEnv);
        ExitResult end = RunProgram(argv, server.name, 20000, env);
        EXPECT_TRUE(end.finished && !end.signalled);
        EXPECT_EQ(end.code, 255);
        EXPECT_EQ(CountWindowsByName(display, "Preview"), 0);
    }
}

// A hack run by hand: "wirlo -window" under a real window manager, which
// decorates the window, lets the user resize it and asks it to close.
class OwnWindow : public DaemonHost {
protected:
    void SetUp() override
    {
        serverWidth = 1024;
        serverHeight = 768;
        DaemonHost::SetUp();
        if (HasFatalFailure())
            return;
        if (!OnPath("openbox"))
            GTEST_SKIP() << "openbox is not installed (tools/install-deps.sh test installs it)";
        ASSERT_TRUE(StartWindowManager({"openbox", "--sm-disable"}, {"HOME=" + BuildDir()}))
            << "openbox frames nothing";
    }

    // Our top-level window, once the manager has framed and shown it.
    Window WaitForOwnWindow()
    {
        Window found = 0;
        WaitFor(
            [&] {
                Window w = FindWindowByName(display, "Wirlo");
                XWindowAttributes attributes;
                if (!w || !IsFramed(display, w) || !XGetWindowAttributes(display, w, &attributes) ||
                    attributes.map_state != IsViewable)
                    return false;
                found = w;
                return true;
            },
            30000);
        return found;
    }

    // What a close box does with a manager that speaks EWMH: the manager
    // sends the window WM_DELETE_WINDOW.
    void AskManagerToClose(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;  // a pager or tool acting for the user
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }

    bool FocusIsIn(Window window)
    {
        Window focus = 0;
        int revert;
        XGetInputFocus(display, &focus, &revert);
        return IsInside(display, focus, window);
    }

    ExitResult WaitSaverEnd()
    {
        ExitResult end = WaitExit(saver, 10000);
        if (end.finished)
            saver = 0;
        return end;
    }

};

TEST_F(OwnWindow, FollowsResizesIgnoresInputAndEndsWithZeroWhenClosed)
{
    StartSaver({"-window"});
    Window own = WaitForOwnWindow();
    ASSERT_NE(own, 0u) << "no framed top-level window titled Wirlo";
    EXPECT_TRUE(WaitForKnot(own, {600, 600})) << "no knot filling a 600x600 window";

    // Input over it is no reason to end: this is no full-screen saver.
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, own, &attributes));
    int x, y;
    Window child;
    XTranslateCoordinates(display, own, DefaultRootWindow(display), 300, 300, &x, &y, &child);
    MovePointer(display, x, y);
    MovePointer(display, x + 40, y + 30);
    ClickButton(display, 1);
    PressKey(display, "space");
    XSync(display, False);

    // The user drags the frame: the manager resizes the window, the knot follows.
    for (Size size : {Size{400, 250}, Size{300, 520}}) {
        XResizeWindow(display, own, (unsigned)size.width, (unsigned)size.height);
        XSync(display, False);
        EXPECT_TRUE(WaitForKnot(own, size)) << size.width << "x" << size.height;
    }
    EXPECT_FALSE(WaitExit(saver, 0).finished) << "input or a resize ended it";

    AskManagerToClose(own);
    ExitResult end = WaitSaverEnd();
    ASSERT_TRUE(end.finished) << "the close request did not end it";
    EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
    EXPECT_EQ(end.code, 0);
}

// As in the window of any XScreenSaver hack run by hand.
TEST_F(OwnWindow, QAndEscapeCloseItWithZero)
{
    for (const char* key : {"q", "Escape"}) {
        SCOPED_TRACE(key);
        StartSaver({"-window"});
        Window own = WaitForOwnWindow();
        ASSERT_NE(own, 0u);
        ASSERT_TRUE(WaitForKnot(own, {600, 600}));
        ASSERT_TRUE(WaitFor([&] { return FocusIsIn(own); }, 10000)) << "the manager never focused it";
        PressKey(display, "a");
        EXPECT_FALSE(WaitExit(saver, 500).finished) << "another key closed it";
        PressKey(display, key);
        ExitResult end = WaitSaverEnd();
        ASSERT_TRUE(end.finished) << "still running";
        EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
        EXPECT_EQ(end.code, 0);
        EXPECT_TRUE(WaitFor([&] { return FindWindowByName(display, "Wirlo") == 0; }, 10000));
    }
}

// -root run by hand under a window manager: the desktop. Nothing of it is
// managed or framed, it lies beneath every window opened afterwards, and
// SIGTERM takes it away.
class Desktop : public OwnWindow {
protected:
    // Window property of 32-bit items, empty if absent.
    std::vector<unsigned long> Property(Window window, const char* name, Atom type)
    {
        Atom actual;
        int format;
        unsigned long count = 0, after;
        unsigned char* value = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False,
                               type, &actual, &format, &count, &after, &value) == Success &&
            value && format == 32)
            items.assign((unsigned long*)value, (unsigned long*)value + count);
        if (value)
            XFree(value);
        return items;
    }

    // The root's children that carry the saver's process id.
    std::vector<Window> SaversTopLevels()
    {
        std::vector<Window> found;
        for (Window w : Children(display, DefaultRootWindow(display)))
            if (Property(w, "_NET_WM_PID", XA_CARDINAL) == std::vector<unsigned long>{(unsigned long)saver})
                found.push_back(w);
        return found;
    }

    // Bottom to top, as the server stacks the root's children.
    int StackingIndex(Window topLevel)
    {
        std::vector<Window> order = Children(display, DefaultRootWindow(display));
        auto at = std::find(order.begin(), order.end(), topLevel);
        return at == order.end() ? -1 : (int)(at - order.begin());
    }

    // Colourful pixels of the screen inside and outside a rectangle.
    void CountColours(int x, int y, int width, int height, int* inside, int* outside)
    {
        Picture screen;
        *inside = *outside = -1;
        if (!ReadScreen(display, &screen))
            return;
        *inside = *outside = 0;
        for (int py = 0; py < screen.height; ++py)
            for (int px = 0; px < screen.width; ++px) {
                if (!IsColourful(screen.At(px, py)))
                    continue;
                bool in = px >= x && px < x + width && py >= y && py < y + height;
                ++*(in ? inside : outside);
            }
    }

    void ExpectDesktop(const RootCase& c)
    {
        Window root = DefaultRootWindow(display);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(Fill(a, root));
        std::vector<std::string> env;
        if (c.hostEnv)
            env.push_back("XSCREENSAVER_WINDOW=" + Fill(c.hostEnv, root));
        StartSaver(args, env);
        Window desktop = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                std::vector<Window> ours = SaversTopLevels();
                desktop = ours.size() == 1 ? ours[0] : 0;
                return desktop != 0;
            },
            30000))
            << "no top-level window of the saver's";
        EXPECT_TRUE(WaitForKnot(desktop, {1024, 768})) << "no knot over the whole screen";
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display, desktop, &attributes));
        EXPECT_EQ(attributes.x, 0);
        EXPECT_EQ(attributes.y, 0);
        EXPECT_TRUE(attributes.override_redirect);

        // A window opened afterwards, over the knot: the manager frames and
        // shows it, and it stays in front while the knot turns on.
        Window later = CreateHostWindow(display, 312, 234, 400, 300);
        ASSERT_TRUE(WaitFor([&] { return IsFramed(display, later); }, 10000))
            << "openbox did not frame it";
        ASSERT_TRUE(WaitFor(
            [&] {
                XWindowAttributes a;
                return XGetWindowAttributes(display, later, &a) && a.map_state == IsViewable;
            },
            10000));
        Window frame = TopLevelOf(display, later);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, later, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        for (int look = 0; look < 3; ++look) {
            SCOPED_TRACE("look " + std::to_string(look));
            Picture before, now;
            ASSERT_TRUE(ReadScreen(display, &before));
            ASSERT_TRUE(WaitFor(
                [&] { return ReadScreen(display, &now) && CountDifferent(before, now) > 0; }, 10000))
                << "the knot stopped turning";
            int inside, outside;
            CountColours(x, y, 400, 300, &inside, &outside);
            EXPECT_EQ(inside, 0) << "the knot is drawn over the later window";
            EXPECT_GT(outside, 1000) << "no knot around the later window";
            EXPECT_LT(StackingIndex(desktop), StackingIndex(frame));
        }
        EXPECT_EQ(StackingIndex(desktop), 0) << "not at the bottom";

        // Nothing of the saver's is the manager's client, nor framed by it.
        std::vector<unsigned long> clients =
            Property(DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
        EXPECT_NE(std::find(clients.begin(), clients.end(), later), clients.end())
            << "the client list lacks the later window";
        for (unsigned long client : clients) {
            EXPECT_NE(TopLevelOf(display, client), desktop)
                << "0x" << std::hex << client << " is managed";
            EXPECT_NE(Property(client, "_NET_WM_PID", XA_CARDINAL),
                      std::vector<unsigned long>{(unsigned long)saver})
                << "0x" << std::hex << client << " is the saver's";
        }
        EXPECT_EQ(CountWindowsByName(display, "Preview"), 1);
        EXPECT_EQ(TopLevelOf(display, FindWindowByName(display, "Preview")), desktop);

        kill(saver, SIGTERM);
        ExitResult end = WaitSaverEnd();
        ASSERT_TRUE(end.finished) << "still running";
        EXPECT_TRUE(end.signalled && end.code == SIGTERM) << "ended with " << end.code;
        EXPECT_TRUE(WaitFor([&] { return StackingIndex(desktop) < 0; }, 10000))
            << "its desktop window is left behind";
        EXPECT_EQ(CountWindowsByName(display, "Preview"), 0);
        EXPECT_EQ(CountWindowsByName(display, "Wirlo"), 0);
        // The next case walks the root's children: the frame must be gone.
        XDestroyWindow(display, later);
        XSync(display, False);
        EXPECT_TRUE(WaitFor([&] { return StackingIndex(frame) < 0; }, 10000));
    }
};

TEST_F(Desktop, RootIsBeneathEveryWindowUnmanagedAndGoneAfterSigterm)
{
    for (const RootCase& c : ROOT_CASES) {
        SCOPED_TRACE(c.name);
        ExpectDesktop(c);
        if (HasFatalFailure())
            return;
    }
}
}  // namespace
