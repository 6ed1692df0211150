#pragma once
// Header-only: one small function, for every part of the program that
// speaks to the user on stderr, the portable half and the drivers alike.
//
// Wirlo's reports are one line each (a refused command line's usage aside),
// begun with "wirlo: " so that a daemon's log says whose line it is. On
// Windows the program has no stderr and says nothing this way.

#include <cstdarg>
#include <cstdio>

#if defined(__GNUC__)
#define WIRLO_PRINTF_FORMAT(formatIndex, firstArg) \
    __attribute__((format(printf, formatIndex, firstArg)))
#else
#define WIRLO_PRINTF_FORMAT(formatIndex, firstArg)
#endif

// "wirlo: ", the text as printf makes it from format, and a newline, on
// stderr in one write where the line is of an ordinary length.
WIRLO_PRINTF_FORMAT(1, 0)
inline void ReportLineV(const char* format, va_list args)
{
    char line[512];
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    if (length >= 0 && (size_t)length < sizeof line) {
        std::fprintf(stderr, "wirlo: %s\n", line);
        return;
    }
    std::fputs("wirlo: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

WIRLO_PRINTF_FORMAT(1, 2)
inline void ReportLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportLineV(format, args);
    va_end(args);
}
