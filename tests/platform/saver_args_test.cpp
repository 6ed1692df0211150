/*
 * Checks how ParseSaverArgs turns a screen saver's command line into a mode, an optional window
 * handle and, for a line it refuses, the reason. Three of the tests walk tables, so a new case is
 * usually one more row. Failures in them print the line in quotes, which makes its blanks visible.
 */
#include <gtest/gtest.h>
#include <string>

#include "platform/saver_args.h"

// Blanks, slashes and dashes before the letter are skipped and its case is ignored. A handle of 0
// still counts as given, so hasWindow, not the value, tells whether there was one.
TEST(SaverArgs, ModesFromTheFirstLetter)
{
    struct Case {
        const char* line;
        SaverMode mode;
        bool hasWindow;
        uint32_t window;
    } cases[] = {
        {"", SAVER_MODE_CONFIGURE, false, 0},
        {"  ", SAVER_MODE_CONFIGURE, false, 0},
        {"/c", SAVER_MODE_CONFIGURE, false, 0},
        {"-C:1234", SAVER_MODE_CONFIGURE, true, 1234},
        {"c:junk", SAVER_MODE_CONFIGURE, false, 0},
        {"/s", SAVER_MODE_FULL_SCREEN, false, 0},
        {"-S", SAVER_MODE_FULL_SCREEN, false, 0},
        {"s", SAVER_MODE_FULL_SCREEN, false, 0},
        {"//--s", SAVER_MODE_FULL_SCREEN, false, 0},
        {"/p 4660", SAVER_MODE_PREVIEW, true, 4660},
        {"/P   4660  ", SAVER_MODE_PREVIEW, true, 4660},
        {"\t/p\t4660\t", SAVER_MODE_PREVIEW, true, 4660},
        {"/l 77", SAVER_MODE_PREVIEW, true, 77},
        {"/p 0", SAVER_MODE_PREVIEW, true, 0},
        {"/p 4294967295", SAVER_MODE_PREVIEW, true, 4294967295u},
        {"/a", SAVER_MODE_PASSWORD, false, 0},
        {"/a 12", SAVER_MODE_PASSWORD, true, 12},
    };
    for (const Case& c : cases) {
        SaverArgs args = ParseSaverArgs(c.line);
        EXPECT_EQ(args.mode, c.mode) << '"' << c.line << '"';
        EXPECT_EQ(args.hasWindow, c.hasWindow) << '"' << c.line << '"';
        // The 0 in rows without a window is only filler; nothing is expected of args.window there.
        if (c.hasWindow) {
            EXPECT_EQ(args.window, c.window) << '"' << c.line << '"';
        }
    }
}

TEST(SaverArgs, UnusableLinesAreInvalid)
{
    // The handle must be all digits and fit 32 bits: 4294967295 passes above, 4294967296 is
    // refused here. Cut to 32 bits, 4294967297 would pass for window 1.
    const char* lines[] = {"/x", "/p", "/p ", "/p abc", "/p 12abc", "/p 4294967296",
                           "/p 4294967297", "/p -5", "/l", "?", "1234", "/p 99999999999999999999"};
    for (const char* line : lines)
        EXPECT_EQ(ParseSaverArgs(line).mode, SAVER_MODE_INVALID) << '"' << line << '"';
}

TEST(SaverArgs, VeryLongLineIsReadToItsEnd)
{
    std::string line = "/p " + std::string(100000, '9');
    EXPECT_EQ(ParseSaverArgs(line.c_str()).mode, SAVER_MODE_INVALID);
    line = "/s" + std::string(100000, 'x');
    EXPECT_EQ(ParseSaverArgs(line.c_str()).mode, SAVER_MODE_FULL_SCREEN);
}

// The reader says why the library refuses a line, in the user's spelling of
// the letter, and says nothing for a line it takes.
TEST(SaverArgs, RefusalsSayWhy)
{
    // A refusal does not imply SAVER_MODE_INVALID: "/a" parses as SAVER_MODE_PASSWORD and still
    // carries a text.
    const struct {
        const char* line;
        const char* refusal;
    } cases[] = {
        {"/p", "/p needs a window handle in decimal"},
        {"-L 12x", "/L needs a window handle in decimal"},
        {"/a", "/a: saver passwords are not for this system"},
        {" -A 12", "/A: saver passwords are not for this system"},
        {"/x", "/x is not a screen saver's switch"},
        {"", ""},
        {"/s", ""},
        {"/p 5", ""},
        {"c:junk", ""},
    };
    // EXPECT_STREQ tells null from "", so an accepted line must hold an empty string.
    for (const auto& c : cases)
        EXPECT_STREQ(ParseSaverArgs(c.line).refusal, c.refusal) << '"' << c.line << '"';
    // With nothing but blanks and prefixes there is no letter to report.
    EXPECT_EQ(ParseSaverArgs(" -/ ").letter, '\0');
    EXPECT_EQ(ParseSaverArgs(" -/C:3").letter, 'C');
}
