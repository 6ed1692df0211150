#pragma once

#include <cstdint>

enum SaverMode {
    SAVER_MODE_CONFIGURE,
    SAVER_MODE_FULL_SCREEN,
    SAVER_MODE_PREVIEW,
    SAVER_MODE_PASSWORD,
    SAVER_MODE_INVALID,
};

struct SaverArgs {
    SaverMode mode;
    bool hasWindow;   // a well-formed decimal handle followed the mode letter
    uint32_t window;  // that handle; whether it names a window is checked later
    char letter;      // the letter that decided, as written; '\0' for an empty line
    bool saverLetter; // letter is one of a screen saver's (s, p, l, c, a), or there is none
    // Where the library refuses the line before it asks the window system for
    // anything (SAVER_MODE_INVALID, SAVER_MODE_PASSWORD): why, in words for
    // the user ("/p needs a window handle in decimal"); empty otherwise.
    char refusal[64];
};

// Reads a screen saver's command line: spaces, '-' and '/' are skipped, then
// the first letter decides, in either case. Never reads past the terminator.
SaverArgs ParseSaverArgs(const char* commandLine);

// Reads the digits of a number in base 10 or 16 at text into *value.
// Returns the first character after them, or null where there is no digit
// at text or the number does not fit 32 bits.
const char* ReadNumber(const char* text, int base, uint32_t* value);
