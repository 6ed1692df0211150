#include "platform/daemon_args.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// One command line with the outcome expected of it. The test compares window for WINDOW rows
// alone, and display and showFps for WINDOW, ROOT and OWN rows; elsewhere those columns are just
// filler.
struct HackCase {
    std::vector<const char*> args;  // after the program name
    // Null stands for an unset variable. An empty string is a separate case, and the table expects
    // both to mean the root window after -root.
    const char* hostEnv;
    DaemonHostKind kind;
    uint32_t window;
    const char* display;     // expected -display, or null
    bool showFps;
    const char* mentioned;   // DAEMON_HOST_GARBLED: what the problem must quote, or null
};

// Builds an argv as main would get it, with the program name first and a null pointer last. The
// count passed on leaves out that null, so {"-root"} gives a vector of three and a count of 2.
DaemonArgs Parse(const HackCase& c)
{
    std::vector<const char*> argv = {"wirlo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(nullptr);
    return ParseDaemonArgs((int)argv.size() - 1, argv.data(), c.hostEnv);
}

// Short names keep each row of the table on one line.
constexpr DaemonHostKind WINDOW = DAEMON_HOST_WINDOW, ROOT = DAEMON_HOST_ROOT,
                         OWN = DAEMON_HOST_OWN, HELP = DAEMON_HOST_HELP,
                         VERSION = DAEMON_HOST_VERSION, GARBLED = DAEMON_HOST_GARBLED,
                         NONE = DAEMON_HOST_NONE;

// Ids appear in hexadecimal and decimal, and 0x2a00007 and 44040199 are the same number. The range
// is tested at both ends: 0xffffffff is accepted as the largest 32-bit id, while 0x100000000, its
// decimal form 4294967296, and 0 are refused. To add a row, give null as the last column unless
// the problem text must quote something.
const HackCase CASES[] = {
    // The host named by the daemon, in the forms daemons write it.
    {{"-root"}, "0x2a00007", WINDOW, 0x2a00007, nullptr, false, nullptr},
    {{"--root"}, "0X2A00007", WINDOW, 0x2a00007, nullptr, false, nullptr},
    {{"-root"}, "44040199", WINDOW, 44040199, nullptr, false, nullptr},
    {{"-root"}, nullptr, ROOT, 0, nullptr, false, nullptr},
    {{"-root"}, "", ROOT, 0, nullptr, false, nullptr},
    {{"-window-id", "0x400001"}, nullptr, WINDOW, 0x400001, nullptr, false, nullptr},
    {{"--window-id", "4194305"}, "0x99", WINDOW, 4194305, nullptr, false, nullptr},
    {{"--window-id=0xffffffff"}, nullptr, WINDOW, 0xffffffffu, nullptr, false, nullptr},
    {{"-window-id=12"}, nullptr, WINDOW, 12, nullptr, false, nullptr},
    // What xscreensaver-settings runs: the hack's line with the pane's id
    // appended. The id wins, whatever the environment says.
    {{"--root", "--window-id", "0x3e00012"}, "0x99", WINDOW, 0x3e00012, nullptr, false, nullptr},
    {{"-window-id", "0x10", "-root"}, nullptr, WINDOW, 0x10, nullptr, false, nullptr},
    {{"-root", "-fps", "--window-id", "0x20"}, nullptr, WINDOW, 0x20, nullptr, true, nullptr},
    // The last of -root and -window counts, as with X resources.
    {{"-root", "-window"}, "0x99", OWN, 0, nullptr, false, nullptr},
    {{"-window", "-root"}, nullptr, ROOT, 0, nullptr, false, nullptr},
    // Run by hand: a window of its own, also when only other options are given.
    {{"-window"}, nullptr, OWN, 0, nullptr, false, nullptr},
    {{"--window"}, "0x99", OWN, 0, nullptr, false, nullptr},
    {{"-fps"}, nullptr, OWN, 0, nullptr, true, nullptr},
    {{"-display", ":7"}, nullptr, OWN, 0, ":7", false, nullptr},
    {{"--display=host:1.0", "-root"}, nullptr, ROOT, 0, "host:1.0", false, nullptr},
    {{"-root", "--fps", "-display", ":3"}, "0x5", WINDOW, 5, ":3", true, nullptr},
    // Answers that need no display.
    {{"-h"}, nullptr, HELP, 0, nullptr, false, nullptr},
    {{"--help"}, nullptr, HELP, 0, nullptr, false, nullptr},
    {{"-help"}, nullptr, HELP, 0, nullptr, false, nullptr},
    {{"-root", "--help", "-bogus"}, nullptr, HELP, 0, nullptr, false, nullptr},
    {{"--version"}, nullptr, VERSION, 0, nullptr, false, nullptr},
    {{"-version"}, nullptr, VERSION, 0, nullptr, false, nullptr},
    // Options that cannot be honoured are refused, never guessed at.
    {{"-root"}, "0x", GARBLED, 0, nullptr, false, "\"0x\""},
    {{"-root"}, "window", GARBLED, 0, nullptr, false, "\"window\""},
    {{"-root"}, " 0x10", GARBLED, 0, nullptr, false, nullptr},
    {{"-root"}, "0x10 ", GARBLED, 0, nullptr, false, nullptr},
    {{"-root"}, "-5", GARBLED, 0, nullptr, false, nullptr},
    {{"-root"}, "0", GARBLED, 0, nullptr, false, "XSCREENSAVER_WINDOW"},
    {{"-window-id"}, nullptr, GARBLED, 0, nullptr, false, "-window-id"},
    {{"-window-id="}, nullptr, GARBLED, 0, nullptr, false, "-window-id"},
    {{"-window-id", "0x100000000"}, nullptr, GARBLED, 0, nullptr, false, "0x100000000"},
    {{"-window-id", "4294967296"}, nullptr, GARBLED, 0, nullptr, false, nullptr},
    {{"-window-id", "12abc"}, nullptr, GARBLED, 0, nullptr, false, "12abc"},
    {{"-window-id", "0xg"}, nullptr, GARBLED, 0, nullptr, false, nullptr},
    {{"-window-id", "12", "13"}, nullptr, GARBLED, 0, nullptr, false, "\"13\""},
    {{"-window-id=12", "13"}, nullptr, GARBLED, 0, nullptr, false, "\"13\""},
    {{"-display"}, nullptr, GARBLED, 0, nullptr, false, "-display"},
    {{"-fps=yes"}, nullptr, GARBLED, 0, nullptr, false, "-fps"},
    {{"-bogus"}, nullptr, GARBLED, 0, nullptr, false, "\"-bogus\""},
    {{"-root", "--no-such-thing"}, nullptr, GARBLED, 0, nullptr, false, "\"--no-such-thing\""},
    {{"---root"}, nullptr, GARBLED, 0, nullptr, false, "\"---root\""},
    {{"-rooted"}, nullptr, GARBLED, 0, nullptr, false, "\"-rooted\""},
    {{"-window-idx", "12"}, nullptr, GARBLED, 0, nullptr, false, "\"-window-idx\""},
    {{"-win"}, nullptr, GARBLED, 0, nullptr, false, "\"-win\""},
    {{"/root"}, nullptr, GARBLED, 0, nullptr, false, "\"/root\""},
    {{"/x"}, nullptr, GARBLED, 0, nullptr, false, "\"/x\""},
    {{"-fps", "--help"}, nullptr, HELP, 0, nullptr, true, nullptr},
    // The screen saver's own command line, left alone: it keeps its meaning.
    {{}, "0x10", NONE, 0, nullptr, false, nullptr},
    {{"/s"}, "0x10", NONE, 0, nullptr, false, nullptr},
    {{"-p", "123"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"/P"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"/l", "x"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"c:12"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"/a"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"-s", "-root"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"screen", "--bogus"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"", "/s"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{"-", "/"}, nullptr, NONE, 0, nullptr, false, nullptr},
    {{""}, nullptr, NONE, 0, nullptr, false, nullptr},
};

TEST(DaemonArgsParse, ReadsTheHackCommandLineAndLeavesTheSaversAlone)
{
    for (const HackCase& c : CASES) {
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(" ") + a;
        // Names the row in a failure message, since all rows run through the same lines. An unset
        // variable needs its own wording, because a null pointer cannot be appended to a string.
        SCOPED_TRACE("args:" + shown + " env: " + (c.hostEnv ? c.hostEnv : "(unset)"));
        DaemonArgs got = Parse(c);
        EXPECT_EQ(got.kind, c.kind);
        if (c.kind == WINDOW) {
            EXPECT_EQ(got.window, c.window);
            // ASSERT rather than EXPECT, because ParseWindowId is about to be given this pointer.
            // A failure here ends the whole test, so later rows are not run.
            ASSERT_NE(got.idText, nullptr);
            // Parsing the kept text again must give the same id. For "--window-id=0xffffffff" that
            // means the text has to start after the equals sign.
            uint32_t again = 0;
            EXPECT_TRUE(ParseWindowId(got.idText, &again) && again == c.window)
                << "the id to name in a refusal is not the one used";
        }
        // EXPECT_STREQ takes two null pointers as equal, so a null display in the table demands
        // that none was reported.
        if (c.kind == WINDOW || c.kind == ROOT || c.kind == OWN) {
            EXPECT_STREQ(got.display, c.display);
            EXPECT_EQ(got.showFps, c.showFps);
        }
        if (c.kind == GARBLED) {
            EXPECT_NE(got.problem[0], '\0');
            if (c.mentioned) {
                EXPECT_NE(std::strstr(got.problem, c.mentioned), nullptr) << got.problem;
            }
            // The problem must fit on a single line, so a newline even at its end fails.
            EXPECT_EQ(std::strchr(got.problem, '\n'), nullptr) << "one line";
        }
    }
}

// A screen saver's line is read as Windows would hand it over: the
// arguments joined into one line, so what the reader skips runs over
// several of them, and the handle may follow its letter as the next one.
TEST(DaemonArgsParse, TheSaversLineIsReadAsOneLine)
{
    const struct {
        std::vector<const char*> args;
        SaverMode mode;
        uint32_t window;  // 0: none
    } LINES[] = {
        {{"", "/s"}, SAVER_MODE_FULL_SCREEN, 0},
        {{"-p", "123"}, SAVER_MODE_PREVIEW, 123},
        {{"/l", "", "77"}, SAVER_MODE_PREVIEW, 77},
        {{"-", "/", "c:5"}, SAVER_MODE_CONFIGURE, 5},
        {{"/c", "9"}, SAVER_MODE_CONFIGURE, 9},
        {{"/p", "12", "x"}, SAVER_MODE_INVALID, 0},
        {{}, SAVER_MODE_CONFIGURE, 0},
    };
    for (const auto& c : LINES) {
        DaemonArgs got = Parse({c.args, nullptr, NONE, 0, nullptr, false, nullptr});
        ASSERT_EQ(got.kind, NONE);
        EXPECT_EQ(got.saver.mode, c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(got.saver.hasWindow ? got.saver.window : 0u, c.window);
    }
}

struct DisplayCase {
    std::vector<const char*> args;  // after the program name
    // The saver's line read with -display left out; empty for a hack's line.
    std::vector<const char*> left;
    const char* display;  // the display named, by either reading
    bool missingName;
};

const DisplayCase DISPLAY_CASES[] = {
    // On a screen saver's line, wherever it stands and in every form.
    {{"/s", "-display", ":1"}, {"/s"}, ":1", false},
    {{"/p", "123", "-display", ":1"}, {"/p", "123"}, ":1", false},
    {{"-display", ":1", "/s"}, {"/s"}, ":1", false},
    {{"--display=:2", "/c:77"}, {"/c:77"}, ":2", false},
    {{"/s", "-display", ":1", "--display", ":3"}, {"/s"}, ":3", false},
    {{"/s", "-display"}, {"/s"}, nullptr, true},
    // Not an option of its own name.
    {{"/s", "-displays", ":1"}, {"/s", "-displays", ":1"}, nullptr, false},
    // A hack's line, or -display alone (its own window), is read whole by
    // the hack's parser, which reads the same display.
    {{"-root", "-display", ":1"}, {}, ":1", false},
    {{"-display", ":1"}, {}, ":1", false},
    {{"-display", ":1", "-fps", "/s"}, {}, nullptr, false},
};

TEST(DaemonArgsParse, TakesDisplayOutOfTheSaversLine)
{
    for (const DisplayCase& c : DISPLAY_CASES) {
        std::string shown, left;
        for (const char* a : c.args)
            shown += std::string(" ") + a;
        for (const char* a : c.left)
            left += (left.empty() ? "" : " ") + std::string(a);
        SCOPED_TRACE("args:" + shown);
        DaemonArgs read = Parse({c.args, nullptr, NONE, 0, nullptr, false, nullptr});
        if (c.missingName) {
            EXPECT_EQ(read.kind, DAEMON_HOST_GARBLED);
            EXPECT_STREQ(read.problem, "-display needs a display name");
            continue;
        }
        if (c.left.empty()) {
            EXPECT_NE(read.kind, NONE) << "read as a saver's line";
        } else {
            ASSERT_EQ(read.kind, NONE);
            SaverArgs expected = ParseSaverArgs(left.c_str());
            EXPECT_EQ(read.saver.mode, expected.mode);
            EXPECT_EQ(read.saver.hasWindow, expected.hasWindow);
            EXPECT_EQ(read.saver.window, expected.window);
        }
        if (read.kind != DAEMON_HOST_GARBLED) {
            EXPECT_STREQ(read.display, c.display);
        }
    }
}

// The idle watch's time, and what it is refused with: a time the
// compositors' millisecond counters cannot hold, or another option beside
// it, whose run it would not honour.
TEST(DaemonArgsParse, ReadsTheIdleWatchsTime)
{
    const struct {
        std::vector<const char*> args;
        uint32_t seconds;       // 0: refused
        const char* mentioned;  // what a refusal quotes
    } TIMES[] = {
        {{"-idle", "300"}, 300, nullptr},
        {{"--idle=1"}, 1, nullptr},
        {{"--idle", "4294967"}, 4294967, nullptr},
        {{"-idle", "5", "-idle", "7"}, 7, nullptr},
        {{"-idle"}, 0, "-idle"},
        {{"-idle", "0"}, 0, "\"0\""},
        {{"-idle", "4294968"}, 0, "\"4294968\""},
        {{"-idle", "99999999999"}, 0, nullptr},
        {{"-idle", "5s"}, 0, "\"5s\""},
        {{"-idle", "-5"}, 0, nullptr},
        {{"-idle", "0x10"}, 0, nullptr},
        {{"-idle", "5", "-root"}, 0, "\"-root\""},
        {{"-window", "-idle", "5"}, 0, "\"-window\""},
        {{"-idle", "5", "--display=:1"}, 0, "\"--display=:1\""},
        {{"-fps", "--idle", "5"}, 0, "\"-fps\""},
    };
    for (const auto& c : TIMES) {
        std::string shown;
        for (const char* a : c.args)
            shown += std::string(" ") + a;
        SCOPED_TRACE("args:" + shown);
        DaemonArgs got = Parse({c.args, nullptr, NONE, 0, nullptr, false, nullptr});
        if (c.seconds) {
            EXPECT_EQ(got.kind, DAEMON_HOST_IDLE);
            EXPECT_EQ(got.idleSeconds, c.seconds);
            continue;
        }
        EXPECT_EQ(got.kind, GARBLED);
        if (c.mentioned) {
            EXPECT_NE(std::strstr(got.problem, c.mentioned), nullptr) << got.problem;
        }
    }
    // Help and the version are answered whatever else is there.
    EXPECT_EQ(Parse({{"-idle", "5", "--help"}, nullptr, NONE, 0, nullptr, false, nullptr}).kind,
              HELP);
}

// Every option the parser takes is in the usage, and the synopsis is the
// usage's first line.
TEST(DaemonArgsParse, TheUsageNamesEveryOption)
{
    const char* firstBreak = std::strchr(USAGE_TEXT, '\n');
    ASSERT_NE(firstBreak, nullptr);
    EXPECT_EQ(std::string(USAGE_TEXT, firstBreak), USAGE_SYNOPSIS);
    for (const char* option : {"-root", "-window ", "-window-id", "-display", "-fps", "-idle",
                               "--help", "--version", "/s", "/p", "/l", "/c", "/a"})
        EXPECT_NE(std::strstr(USAGE_TEXT, option), nullptr) << option;
}

}  // namespace
