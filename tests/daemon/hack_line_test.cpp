// The hack command line end to end, one table: every form either draws into
// the window it names (and only there) or is refused with one line naming
// what and why, and its status. Then --help and --version, and signals at
// every moment of start-up.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/x_fixture.h"
#include "tests/support/x_proxy.h"
#include "tests/support/x_tree.h"
#include "wirlo_version.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <GL/glxproto.h>
#include <functional>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Hex(unsigned long window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The knot's rainbow in a good share of the picture, black in the corners
// opposite the frame-rate line.
bool ShowsKnotBesideTheLine(const Picture& p)
{
    return !p.pixels.empty() && CountColourful(p) > p.width * p.height / 50 &&
           p.At(p.width - 1, 0) == 0 && p.At(p.width - 1, p.height - 1) == 0;
}

// The frame-rate line's corner: bottom left, 120 by 16 pixels.
int CornerPixels(const Picture& p, bool white)
{
    int count = 0;
    for (int y = p.height - 16; y < p.height; ++y)
        for (int x = 0; x < 120 && x < p.width; ++x) {
            uint32_t c = p.At(x, y);
            bool lit = c != 0;
            bool isWhite = (c & 0xF0F0F0) == 0xF0F0F0;
            count += white ? isWhite : lit;
        }
    return count;
}

enum Target {
    IN_HOST,         // draws into HOST on the first server
    IN_SECOND_HOST,  // draws into SECONDHOST on the second server
    ON_SECOND_ROOT,  // draws into the second server's root window
    IN_OWN_WINDOW,   // draws into a top-level window of its own
    REFUSED,         // ends at once with status and one line
};

struct LineCase {
    const char* name;
    // Stand-ins: HOST, HOSTDEC, DECOY, PIXMAP, INPUTONLY, OTHERSCREEN,
    // OTHERSCREENDEC, GONEDEC, SECOND (the second server), SECONDHOST.
    std::vector<std::string> args;
    const char* hostEnv;  // $XSCREENSAVER_WINDOW, with the same stand-ins
    Target target;
    bool fps;
    int status;                     // REFUSED
    std::vector<std::string> said;  // REFUSED: what its line must hold
    bool usage;                     // REFUSED: the usage's first line follows
    bool unsetDisplay = false;      // run with no $DISPLAY at all
};

const LineCase CASES[] = {
    {"SettingsPaneWinsOverTheDaemonWindow", {"--root", "--window-id", "HOST"}, "DECOY", IN_HOST,
     false, 0, {}, false},
    {"RootInTheDaemonWindowWithFps", {"-root", "-fps"}, "HOST", IN_HOST, true, 0, {}, false},
    {"WindowIdAttachedDecimal", {"-window-id=HOSTDEC"}, nullptr, IN_HOST, false, 0, {}, false},
    {"DisplayNamesASecondServer", {"-display", "SECOND", "-window-id", "SECONDHOST"}, "DECOY",
     IN_SECOND_HOST, false, 0, {}, false},
    {"DisplayAndRoot", {"--display=SECOND", "--root", "--fps"}, nullptr, ON_SECOND_ROOT, true, 0,
     {}, false},
    {"OwnWindow", {"-window"}, nullptr, IN_OWN_WINDOW, false, 0, {}, false},
    {"Pixmap", {"-window-id", "PIXMAP"}, nullptr, REFUSED, false, 255, {"PIXMAP", "pixmap"}, false},
    {"InputOnly", {"--window-id", "INPUTONLY"}, nullptr, REFUSED, false, 255,
     {"INPUTONLY", "InputOnly"}, false},
    {"NoSuchWindow", {"-window-id", "0x7fffffff"}, nullptr, REFUSED, false, 255,
     {"0x7fffffff", "no window"}, false},
    {"NoSuchDaemonWindow", {"-root"}, "0x7fffffff", REFUSED, false, 255,
     {"XSCREENSAVER_WINDOW=0x7fffffff", "no window"}, false},
    {"OtherScreen", {"-window-id", "OTHERSCREEN"}, nullptr, REFUSED, false, 255,
     {"OTHERSCREEN", "screen 1"}, false},
    {"PreviewOnOtherScreen", {"/p", "OTHERSCREENDEC"}, nullptr, REFUSED, false, 255,
     {"/p OTHERSCREENDEC", "screen 1"}, false},
    {"PreviewOfVanishedWindow", {"/p", "GONEDEC"}, nullptr, REFUSED, false, 255,
     {"GONEDEC", "no window"}, false},
    {"PreviewOfPixmap", {"/l", "PIXMAPDEC"}, nullptr, REFUSED, false, 255, {"pixmap"}, false},
    {"UnknownOption", {"-root", "-bogus"}, nullptr, REFUSED, false, 255,
     {"unknown option", "\"-bogus\""}, true},
    {"WindowIdWithoutId", {"-window-id"}, nullptr, REFUSED, false, 255, {"-window-id"}, true},
    {"WindowIdNotAnId", {"-window-id", "0xzz"}, nullptr, REFUSED, false, 255, {"\"0xzz\""}, true},
    {"NoSuchDisplay", {"-display", ":9999", "-root"}, nullptr, REFUSED, false, 1,
     {"cannot open X display", ":9999"}, false},
    {"NoDisplaySet", {"-root"}, nullptr, REFUSED, false, 1, {"$DISPLAY is not set", "-display"},
     false, true},
    // The command line is fine: the daemon's variable is at fault, not the usage.
    {"DaemonWindowNotAnId", {"-root"}, "0xzz", REFUSED, false, 255,
     {"XSCREENSAVER_WINDOW=\"0xzz\"", "not a window id"}, false},
};

void PrintTo(const LineCase& c, std::ostream* out)
{
    *out << c.name;
}

class HackLine : public XSessionTest, public ::testing::WithParamInterface<LineCase> {
protected:
    void SetUp() override
    {
        // A second screen for windows wirlo must refuse, a second server
        // for -display.
        ASSERT_TRUE(Open(800, 640, {"-screen", "1", "320x240x24"}));
        ASSERT_TRUE(second.Open(480, 360));
        secondDisplay = second.display;
        host = CreateHostWindow(display, 10, 10, 400, 300);
        decoy = CreateHostWindow(display, 420, 10, 200, 150);
        secondHost = CreateHostWindow(secondDisplay, 20, 20, 400, 300);
        pixmap = XCreatePixmap(display, DefaultRootWindow(display), 16, 16,
                               (unsigned)DefaultDepth(display, 0));
        inputOnly = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0,
                                  InputOnly, CopyFromParent, 0, nullptr);
        XMapWindow(display, inputOnly);
        otherScreen = XCreateSimpleWindow(display, RootWindow(display, 1), 0, 0, 100, 100, 0, 0, 0);
        XMapWindow(display, otherScreen);
        gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(display, gone);
        XSync(display, False);
        XSync(secondDisplay, False);
    }

    std::string Fill(const std::string& text)
    {
        const std::pair<const char*, std::string> STAND_INS[] = {
            {"OTHERSCREENDEC", std::to_string(otherScreen)},
            {"OTHERSCREEN", Hex(otherScreen)},
            {"SECONDHOST", Hex(secondHost)},
            {"SECOND", second.server.name},
            {"HOSTDEC", std::to_string(host)},
            {"HOST", Hex(host)},
            {"DECOY", Hex(decoy)},
            {"PIXMAPDEC", std::to_string(pixmap)},
            {"PIXMAP", Hex(pixmap)},
            {"INPUTONLY", Hex(inputOnly)},
            {"GONEDEC", std::to_string(gone)},
        };
        std::string out = text;
        for (const auto& s : STAND_INS)
            for (size_t at; (at = out.find(s.first)) != std::string::npos;)
                out.replace(at, std::string(s.first).size(), s.second);
        return out;
    }

    bool WaitForKnot(Display* d, Window window, Picture* picture)
    {
        return WaitFor([&] { return ReadWindow(d, window, picture) && ShowsKnotBesideTheLine(*picture); },
                       30000);
    }

    XSession second;
    Display* secondDisplay = nullptr;
    Window host = 0, decoy = 0, secondHost = 0, inputOnly = 0, otherScreen = 0, gone = 0;
    Pixmap pixmap = 0;
};

TEST_P(HackLine, DrawsWhereItIsToldOrSaysWhyNot)
{
    const LineCase& c = GetParam();
    std::vector<std::string> argv = {WirloPath()};
    if (c.unsetDisplay)
        argv.insert(argv.begin(), {"env", "-u", "DISPLAY"});
    for (const std::string& a : c.args)
        argv.push_back(Fill(a));
    std::vector<std::string> env;
    if (c.hostEnv)
        env.push_back("XSCREENSAVER_WINDOW=" + Fill(c.hostEnv));

    if (c.target == REFUSED) {
        // Every window the saver could make starts as a child of the root.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        ProgramOutput output;
        ExitResult end = RunProgramCapturing(argv, server.name, 20000, &output, env);
        ASSERT_TRUE(end.finished) << "still running";
        EXPECT_FALSE(end.signalled) << "killed by signal " << end.code;
        EXPECT_EQ(end.code, c.status);
        EXPECT_EQ(output.out, "");
        std::vector<std::string> lines = Lines(output.err);
        ASSERT_EQ(lines.size(), c.usage ? 2u : 1u) << output.err;
        EXPECT_EQ(lines[0].rfind("wirlo: ", 0), 0u) << lines[0];
        for (const std::string& part : c.said)
            EXPECT_TRUE(Contains(lines[0], Fill(part))) << lines[0] << "\nlacks: " << Fill(part);
        if (c.usage) {
            EXPECT_EQ(lines[1].rfind("usage: wirlo ", 0), 0u) << lines[1];
        }
        XSync(display, False);
        XEvent event;
        EXPECT_FALSE(XCheckTypedEvent(display, CreateNotify, &event)) << "a window was made";
        return;
    }

    if (c.target == ON_SECOND_ROOT) {
        // The desktop lies beneath every window: the host there would hide it.
        XUnmapWindow(secondDisplay, secondHost);
        XSync(secondDisplay, False);
    }
    saver = SpawnProgram(argv, server.name, env);
    Display* d = c.target == IN_SECOND_HOST || c.target == ON_SECOND_ROOT ? secondDisplay : display;
    Window window = host;
    if (c.target == IN_SECOND_HOST)
        window = secondHost;
    if (c.target == ON_SECOND_ROOT)
        window = DefaultRootWindow(secondDisplay);
    if (c.target == IN_OWN_WINDOW) {
        ASSERT_TRUE(WaitFor([&] { return (window = FindWindowByName(display, "Wirlo")) != 0; },
                            30000))
            << "no window titled Wirlo";
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        EXPECT_EQ(attributes.width, 600);
        EXPECT_EQ(attributes.height, 600);
    }
    Picture picture;
    ASSERT_TRUE(WaitForKnot(d, window, &picture)) << "no knot where it was told to draw";
    // Nothing anywhere else: not in the host it was not given, not on the
    // first server when it was sent to the second.
    EXPECT_EQ(ChildCount(display, decoy), 0);
    if (d == secondDisplay) {
        EXPECT_EQ(CountWindowsByName(display, "Preview"), 0);
    }

    // The frame-rate line is on every frame from the first; without -fps
    // that corner stays black on a frame drawn after the knot showed.
    bool lineShown = false;
    if (c.fps) {
        lineShown = WaitFor(
            [&] { return ReadWindow(d, window, &picture) && CornerPixels(picture, true) > 30; },
            30000);
    } else {
        Picture shown = picture;
        ASSERT_TRUE(WaitFor(
            [&] { return ReadWindow(d, window, &picture) && CountDifferent(picture, shown) > 0; },
            30000))
            << "no frame after the knot";
        lineShown = CornerPixels(picture, true) > 30;
    }
    EXPECT_EQ(lineShown, c.fps);
    if (!c.fps) {
        EXPECT_EQ(CornerPixels(picture, false), 0);
    }

    kill(saver, SIGTERM);
    ExitResult end = WaitExit(saver, 10000);
    if (end.finished)
        saver = 0;
    EXPECT_TRUE(end.finished && end.signalled && end.code == SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Cases, HackLine, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return std::string(info.param.name);
                         });

// Help and version need no X server at all.
TEST(HackAnswers, HelpAndVersionAnswerOnStandardOutput)
{
    for (const char* option : {"-h", "--help", "-help"}) {
        SCOPED_TRACE(option);
        ProgramOutput output;
        ExitResult end = RunProgramCapturing({WirloPath(), option}, "", 10000, &output);
        ASSERT_TRUE(end.finished);
        EXPECT_FALSE(end.signalled);
        EXPECT_EQ(end.code, 0);
        EXPECT_EQ(output.err, "");
        EXPECT_EQ(output.out.rfind("usage: wirlo ", 0), 0u) << output.out;
        for (const char* named : {"-root", "-window ", "-window-id", "-display", "-fps", "--help",
                                  "--version", "/s", "/p", "/c", "/a"})
            EXPECT_TRUE(Contains(output.out, named)) << named;
        // What each form really does: with no arguments at all the settings
        // dialog opens, so no hack option is "the default".
        EXPECT_FALSE(Contains(output.out, "the default")) << output.out;
        bool noneOpensDialog = false, rootOnDesktop = false;
        for (const std::string& line : Lines(output.out)) {
            noneOpensDialog |= line.rfind("  (none) ", 0) == 0 && Contains(line, "settings dialog");
            rootOnDesktop |= line.rfind("  -root ", 0) == 0 && Contains(line, "$XSCREENSAVER_WINDOW");
        }
        EXPECT_TRUE(noneOpensDialog) << output.out;
        EXPECT_TRUE(rootOnDesktop) << output.out;
        EXPECT_TRUE(Contains(output.out, "desktop, beneath all other windows")) << output.out;
    }
    for (const char* option : {"--version", "-version"}) {
        SCOPED_TRACE(option);
        ProgramOutput output;
        ExitResult end = RunProgramCapturing({WirloPath(), option}, "", 10000, &output);
        ASSERT_TRUE(end.finished);
        EXPECT_FALSE(end.signalled);
        EXPECT_EQ(end.code, 0);
        EXPECT_EQ(output.out, std::string("wirlo ") + WIRLO_VERSION + "\n");
        EXPECT_EQ(output.err, "");
    }
}

// An answer that cannot be written is a failure, said on stderr where that
// can still be written.
struct Unwritable {
    const char* name;
    const char* option;
    const char* redirections;  // as sh's exec takes them
    bool stderrOpen;
};

const Unwritable UNWRITABLE[] = {
    {"HelpToAFullDisk", "--help", ">/dev/full", true},
    {"VersionToAFullDisk", "--version", ">/dev/full", true},
    {"HelpToAClosedStdout", "-h", ">&-", true},
    {"VersionToAClosedStdout", "--version", ">&-", true},
    {"VersionWithNothingOpen", "--version", ">&- 2>&-", false},
};

TEST(HackAnswers, AnswersThatCannotBeWrittenFail)
{
    for (const Unwritable& c : UNWRITABLE) {
        SCOPED_TRACE(c.name);
        ProgramOutput output;
        ExitResult end = RunProgramCapturing(
            {"/bin/sh", "-c", std::string("exec \"$@\" ") + c.redirections, "sh", WirloPath(),
             c.option},
            "", 10000, &output);
        ASSERT_TRUE(end.finished);
        EXPECT_FALSE(end.signalled);
        EXPECT_EQ(end.code, 1);
        std::vector<std::string> lines = Lines(output.err);
        if (!c.stderrOpen) {
            EXPECT_EQ(output.err, "");
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << output.err;
        EXPECT_EQ(lines[0].rfind("wirlo: cannot write the ", 0), 0u) << lines[0];
    }
}

// The screen saver's refusals need no X server: with $DISPLAY unset or
// naming a server that is not there, they say the same as with one.
TEST(HackAnswers, SaverLineRefusalsNeedNoDisplay)
{
    const struct {
        std::vector<std::string> args;
        const char* said;
    } REFUSALS[] = {
        {{"/a"}, "/a: saver passwords are not for this system"},
        {{"-A"}, "/A: saver passwords are not for this system"},
        {{"/p"}, "/p needs a window handle in decimal"},
    };
    for (const auto& c : REFUSALS) {
        for (const char* display : {"unset", ":9999"}) {
            SCOPED_TRACE(c.args[0] + std::string(" with DISPLAY ") + display);
            std::vector<std::string> argv = {"env", "-u", "DISPLAY", WirloPath()};
            if (std::string(display) != "unset")
                argv = {WirloPath()};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            ProgramOutput output;
            ExitResult end = RunProgramCapturing(argv, display, 10000, &output);
            ASSERT_TRUE(end.finished);
            EXPECT_FALSE(end.signalled);
            EXPECT_EQ(end.code, 255);
            EXPECT_EQ(output.out, "");
            EXPECT_EQ(output.err, std::string("wirlo: ") + c.said + "\n");
        }
    }
}

// Until the saver shows what its mode shows: the knot on the screen or in
// the host, or its window.
bool Shown(XSession* session, const std::vector<std::string>& mode, Window host)
{
    Display* display = session->display;
    if (mode[0] == "-root")
        return session->WaitForKnotIn(DefaultRootWindow(display));
    if (mode[0] == "/s")
        return WaitFor([&] { return FindWindowByName(display, "Screen Saver") != 0; }, 30000) &&
               session->WaitForKnotIn(DefaultRootWindow(display));
    if (mode.size() > 1)
        return session->WaitForKnotIn(host);
    return WaitFor([&] { return FindWindowByName(display, "Wirlo") != 0; }, 30000);
}

// A moment of start-up, named by the request the saver is about to make
// there: the display in front of the server signals the saver before it
// passes that request on, whatever the machine's speed.
struct Moment {
    const char* name;
    std::function<bool(const XRequest&, int glx)> matches;  // null: at once, or once shown
    bool shown;
    bool drawing;  // only where the saver draws with GL
};

const Moment MOMENTS[] = {
    {"AtOnce", nullptr, false, false},
    {"AtItsFirstRequest", [](const XRequest&, int) { return true; }, false, false},
    {"AtItsFirstGlxRequest", [](const XRequest& r, int glx) { return r.major == glx; }, false,
     true},
    {"MakingItsGlContext",
     [](const XRequest& r, int glx) { return r.major == glx && r.minor == X_GLXCreateContext; },
     false, true},
    {"AtItsFirstMap",
     [](const XRequest& r, int) { return r.major == X_MapWindow || r.major == X_MapSubwindows; },
     false, false},
    {"OnceShown", nullptr, true, false},
};

// How a mode names its host: not at all, or by the id of the test's host
// window in decimal or in hex.
enum class HostId { NONE, DECIMAL, HEX };

struct StartMode {
    const char* name;
    const char* option;
    HostId host;
    bool dialog;
};

const StartMode START_MODES[] = {
    {"FullScreen", "/s", HostId::NONE, false},
    {"Preview", "/p", HostId::DECIMAL, false},
    {"WindowId", "-window-id", HostId::HEX, false},
    {"OwnWindow", "-window", HostId::NONE, false},
    {"Root", "-root", HostId::NONE, false},
    {"Configure", "/c", HostId::NONE, true},
};

struct SignalCase {
    const StartMode* mode;
    const Moment* moment;
    int number;
};

std::string SignalCaseName(const SignalCase& c)
{
    return std::string(c.mode->name) + "_" + c.moment->name + "_" +
           (c.number == SIGTERM ? "Sigterm" : "Sigint");
}

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << SignalCaseName(c);
}

// Every mode at every moment, with either signal; the dialog draws nothing
// with GL, so it has no GL moments.
std::vector<SignalCase> SignalCases()
{
    std::vector<SignalCase> cases;
    for (const StartMode& mode : START_MODES)
        for (const Moment& moment : MOMENTS)
            for (int number : {SIGTERM, SIGINT})
                if (!(moment.drawing && mode.dialog))
                    cases.push_back({&mode, &moment, number});
    return cases;
}

class SignalsDuringStartUp : public ::testing::TestWithParam<SignalCase> {};

// However early the signal comes, in whatever mode, the process ends by it
// and leaves no window behind; so it does once the saver draws, or shows
// its dialog, for either signal.
TEST_P(SignalsDuringStartUp, EndByThatSignal)
{
    const StartMode& startMode = *GetParam().mode;
    const Moment& moment = *GetParam().moment;
    const int number = GetParam().number;
    XSession session;
    ASSERT_TRUE(session.Open(320, 240));
    Display* display = session.display;
    const int glx = ExtensionOpcode(session.server.name, "GLX");
    ASSERT_GT(glx, 0);
    Window host = CreateHostWindow(display, 0, 0, 200, 150);
    std::vector<std::string> mode = {startMode.option};
    if (startMode.host == HostId::DECIMAL)
        mode.push_back(std::to_string(host));
    else if (startMode.host == HostId::HEX)
        mode.push_back(Hex(host));

    std::atomic<pid_t> pid{0};
    XProxyRule rule;
    if (moment.matches)
        rule.matches = [&moment, glx](const XRequest& r) { return moment.matches(r, glx); };
    rule.act = [&pid, number] {
        WaitFor([&] { return pid.load() > 0; }, 5000);
        kill(pid.load(), number);
    };
    XProxy proxy;
    if (moment.matches) {
        ASSERT_TRUE(StartXProxy(session.server.name, rule, &proxy));
    }
    std::vector<std::string> argv = {WirloPath()};
    argv.insert(argv.end(), mode.begin(), mode.end());
    session.saver = SpawnProgram(argv, moment.matches ? proxy.name : session.server.name);
    pid = session.saver;
    if (moment.shown) {
        ASSERT_TRUE(Shown(&session, mode, host));
    }
    if (!moment.matches)
        kill(pid, number);
    ExitResult end = session.WaitSaverExit(15000);
    if (!end.finished)
        session.KillSaver();
    if (moment.matches) {
        StopXProxy(&proxy);
        EXPECT_TRUE(proxy.acted) << "the saver never got there";
    }
    EXPECT_TRUE(end.finished) << "still running";
    EXPECT_TRUE(end.signalled) << "exited with " << end.code;
    EXPECT_EQ(end.code, number);
    for (const char* name : {"Screen Saver", "Preview", "Wirlo"})
        EXPECT_TRUE(WaitFor([&] { return CountWindowsByName(display, name) == 0; }, 5000)) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalsDuringStartUp, ::testing::ValuesIn(SignalCases()),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return SignalCaseName(info.param);
                         });

}  // namespace
