#pragma once

#include <cstdint>

enum SaverMode {
    SAVER_MODE_CONFIGURE,
    SAVER_MODE_FULL_SCREEN,
    SAVER_MODE_PREVIEW,
    SAVER_MODE_PASSWORD,
    SAVER_MODE_INVALID,
};

// What the library runs (RunScreenSaver, platform/scrnsave.h): a screen
// saver's command line as ParseSaverArgs reads it, or a preview in a host
// that the process entry found some other way (PreviewArgs).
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
    // The preview's host was seen to be a usable window before the library
    // ran: if it is gone when the preview would start, it went as it may at
    // any later moment, and the preview ends as it would then, with 0.
    bool hostSeen;
};

// Reads a screen saver's command line: spaces, '-' and '/' are skipped, then
// the first letter decides, in either case. Never reads past the terminator.
SaverArgs ParseSaverArgs(const char* commandLine);

// A preview in window, as "/p window" reads, its host seen already.
SaverArgs PreviewArgs(uint32_t window);

// What the library refuses without a word: the reason has been told.
SaverArgs RefusedArgs();

// Reads the digits of a number in base 10 or 16 at text into *value.
// Returns the first character after them, or null where there is no digit
// at text or the number does not fit 32 bits.
const char* ReadNumber(const char* text, int base, uint32_t* value);
