#include "platform/saver_args.h"

static bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

static const char* SkipSpaces(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

// A handle is decimal, fits 32 bits and is followed by nothing but spaces;
// anything else is no handle at all rather than a truncated one.
static bool ParseHandle(const char* p, uint32_t* handle)
{
    p = SkipSpaces(p);
    if (*p < '0' || *p > '9')
        return false;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (uint64_t)(*p - '0');
        if (value > 0xFFFFFFFFu)
            return false;
    }
    if (*SkipSpaces(p) != '\0')
        return false;
    *handle = (uint32_t)value;
    return true;
}

static char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

SaverArgs ParseSaverArgs(const char* commandLine)
{
    SaverArgs args = {SAVER_MODE_INVALID, false, 0};
    const char* p = commandLine;
    while (IsSpace(*p) || *p == '-' || *p == '/')
        ++p;
    char letter = Lower(*p);
    const char* rest = letter ? p + 1 : p;
    switch (letter) {
    case '\0':
        args.mode = SAVER_MODE_CONFIGURE;
        break;
    case 'c':
        args.mode = SAVER_MODE_CONFIGURE;
        if (*rest == ':')
            ++rest;
        args.hasWindow = ParseHandle(rest, &args.window);
        break;
    case 's':
        args.mode = SAVER_MODE_FULL_SCREEN;
        break;
    case 'p':
    case 'l':
        args.hasWindow = ParseHandle(rest, &args.window);
        args.mode = args.hasWindow ? SAVER_MODE_PREVIEW : SAVER_MODE_INVALID;
        break;
    case 'a':
        args.mode = SAVER_MODE_PASSWORD;
        args.hasWindow = ParseHandle(rest, &args.window);
        break;
    default:
        break;
    }
    return args;
}
