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
};

// Reads a screen saver's command line: spaces, '-' and '/' are skipped, then
// the first letter decides, in either case. Never reads past the terminator.
SaverArgs ParseSaverArgs(const char* commandLine);
