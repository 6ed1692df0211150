/*
 * Checks how a command line is sorted into a daemon's request or the screen saver's own arguments.
 * Two tables drive the work: CASES goes through ParseDaemonArgs with a pretended host variable,
 * and DISPLAY_CASES goes through TakeDisplayOption and then ReadCommandLine, which must agree on
 * what is left. A last test holds the usage text to the options. Nothing here opens a display, and
 * the host variable comes from the table, so the results do not depend on the environment the
 * tests run in.
 */
#include "platform/x11/daemon_args.h"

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

// One command line with what remains of it after TakeDisplayOption, and the display that
// ReadCommandLine reports for the same arguments. The two displays differ for a hack's line:
// {"-root", "-display", ":1"} keeps all its arguments and yields null from the first function, but
// ":1" from the second.
struct DisplayCase {
    std::vector<const char*> args;  // after the program name
    std::vector<const char*> left;  // what is read after -display is taken out
    const char* display;
    // True where -display comes last with no name after it. TakeDisplayOption still removes the
    // option then, and ReadCommandLine turns it into a refusal.
    bool missingName;
    const char* readDisplay;  // what ReadCommandLine names, the hack's parser included
};

// Where the option is repeated the last name wins, so ":1" followed by ":3" gives ":3", and both
// pairs disappear from the line.
const DisplayCase DISPLAY_CASES[] = {
    // On a screen saver's line, wherever it stands and in every form.
    {{"/s", "-display", ":1"}, {"/s"}, ":1", false, ":1"},
    {{"/p", "123", "-display", ":1"}, {"/p", "123"}, ":1", false, ":1"},
    {{"-display", ":1", "/s"}, {"/s"}, ":1", false, ":1"},
    {{"--display=:2", "/c:77"}, {"/c:77"}, ":2", false, ":2"},
    {{"/s", "-display", ":1", "--display", ":3"}, {"/s"}, ":3", false, ":3"},
    {{"/s", "-display"}, {"/s"}, nullptr, true, nullptr},
    // Not an option of its own name.
    {{"/s", "-displays", ":1"}, {"/s", "-displays", ":1"}, nullptr, false, nullptr},
    // A hack's line, or -display alone (its own window), is left whole for
    // the hack's parser, which reads the same display.
    {{"-root", "-display", ":1"}, {"-root", "-display", ":1"}, nullptr, false, ":1"},
    {{"-display", ":1"}, {"-display", ":1"}, nullptr, false, ":1"},
    {{"-display", ":1", "-fps", "/s"}, {"-display", ":1", "-fps", "/s"}, nullptr, false, nullptr},
};

TEST(DaemonArgsParse, TakesDisplayOutOfTheSaversLine)
{
    for (const DisplayCase& c : DISPLAY_CASES) {
        // The function takes non-const pointers and rearranges the array in place, hence the cast.
        // The strings themselves are literals and must not be written to.
        std::vector<char*> argv = {const_cast<char*>("wirlo")};
        std::string shown;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            shown += std::string(" ") + a;
        }
        SCOPED_TRACE("args:" + shown);
        argv.push_back(nullptr);
        // A marker no row expects: a row with a null display passes only if the function stores
        // null itself instead of leaving the variable as it was.
        const char* display = "untouched";
        bool missing = false;
        int argc = TakeDisplayOption((int)argv.size() - 1, argv.data(), &display, &missing);
        // The returned count includes the program name. For {"/s", "-display", ":1"} it goes from
        // 4 to 2, which leaves "/s" alone in this range.
        std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
        EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
        // The shortened array must end in a null pointer again, at its new count, as an argv does.
        EXPECT_EQ(argv[argc], nullptr);
        EXPECT_STREQ(display, c.display);
        EXPECT_EQ(missing, c.missingName);

        // The first array has been rewritten by now, so ReadCommandLine gets a fresh copy of the
        // full line.
        std::vector<char*> again = {const_cast<char*>("wirlo")};
        for (const char* a : c.args)
            again.push_back(const_cast<char*>(a));
        again.push_back(nullptr);
        int count = (int)again.size() - 1;
        // The count is passed by address and comes back reduced. It must match the one
        // TakeDisplayOption returned, also when the display name is missing.
        DaemonArgs read = ReadCommandLine(&count, again.data(), nullptr);
        EXPECT_EQ(count, argc);
        if (c.missingName) {
            EXPECT_EQ(read.kind, DAEMON_HOST_GARBLED);
            EXPECT_STREQ(read.problem, "-display needs a display name");
        } else if (read.kind != DAEMON_HOST_GARBLED) {
            EXPECT_STREQ(read.display, c.readDisplay);
        }
    }
}

// Every option the parser takes is in the usage, and the synopsis is the
// usage's first line.
TEST(DaemonArgsParse, TheUsageNamesEveryOption)
{
    const char* firstBreak = std::strchr(USAGE_TEXT, '\n');
    ASSERT_NE(firstBreak, nullptr);
    // The range stops before the line break, so USAGE_SYNOPSIS must not end in one.
    EXPECT_EQ(std::string(USAGE_TEXT, firstBreak), USAGE_SYNOPSIS);
    // The space after "-window" matters: without it the search would be satisfied by "-window-id",
    // and a usage that had lost the plain option would still pass.
    for (const char* option : {"-root", "-window ", "-window-id", "-display", "-fps", "--help",
                               "--version", "/s", "/p", "/l", "/c", "/a"})
        EXPECT_NE(std::strstr(USAGE_TEXT, option), nullptr) << option;
}

}  // namespace
