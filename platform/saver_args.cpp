/*
 * Turns a command line into a SaverArgs value without asking the window system anything.
 * ParseSaverArgs lets one letter choose the mode and hands the text after it to ParseHandle, which
 * relies on ReadNumber for digits and range. Each result starts zeroed, so whatever a branch
 * leaves alone reads as no window and no refusal. PreviewArgs and RefusedArgs build the same value
 * with no text to read.
 */
#include "platform/saver_args.h"

#include <cstdio>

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

static int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // In base 10 the letter 'a' gives 10, which is not below the base, so it is no digit.
    return value < base ? value : -1;
}

const char* ReadNumber(const char* text, int base, uint32_t* value)
{
    if (DigitValue(*text, base) < 0)
        return nullptr;
    uint64_t number = 0;
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) {
        number = number * (uint64_t)base + (uint64_t)digit;
        // Tested after each digit, so the 64-bit product cannot wrap: 4294967296 is refused at its
        // last digit, and *value stays as it was.
        if (number > 0xFFFFFFFFu)
            return nullptr;
    }
    *value = (uint32_t)number;
    return text;
}

// A handle is decimal, fits 32 bits and is followed by nothing but spaces;
// anything else is no handle at all rather than a truncated one.
static bool ParseHandle(const char* p, uint32_t* handle)
{
    uint32_t value;
    const char* end = ReadNumber(SkipSpaces(p), 10, &value);
    if (!end || *SkipSpaces(end) != '\0')
        return false;
    *handle = value;
    return true;
}

static char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

static void Refuse(SaverArgs* args, const char* format)
{
    // Reads args->letter, which must be set by now; format takes it as its one %c.
    std::snprintf(args->refusal, sizeof args->refusal, format, args->letter);
}

SaverArgs ParseSaverArgs(const char* commandLine)
{
    SaverArgs args = {};
    args.mode = SAVER_MODE_INVALID;
    args.saverLetter = true;
    const char* p = commandLine;
    while (IsSpace(*p) || *p == '-' || *p == '/')
        ++p;
    args.letter = *p;
    // On an empty line rest stays on the terminator instead of stepping past it.
    const char* rest = *p ? p + 1 : p;
    switch (Lower(args.letter)) {
    case '\0':
        args.mode = SAVER_MODE_CONFIGURE;
        break;
    case 'c':
        args.mode = SAVER_MODE_CONFIGURE;
        if (*rest == ':')
            ++rest;
        // A bad handle does not refuse the line here, as it does for 'p' and 'l'. Both "/c:123"
        // and "/c 123" give 123.
        args.hasWindow = ParseHandle(rest, &args.window);
        break;
    case 's':
        args.mode = SAVER_MODE_FULL_SCREEN;
        break;
    case 'p':
    case 'l':
        args.hasWindow = ParseHandle(rest, &args.window);
        args.mode = args.hasWindow ? SAVER_MODE_PREVIEW : SAVER_MODE_INVALID;
        if (!args.hasWindow)
            Refuse(&args, "/%c needs a window handle in decimal");
        break;
    case 'a':
        args.mode = SAVER_MODE_PASSWORD;
        args.hasWindow = ParseHandle(rest, &args.window);
        Refuse(&args, "/%c: saver passwords are not for this system");
        break;
    default:
        args.saverLetter = false;
        Refuse(&args, "/%c is not a screen saver's switch");
        break;
    }
    return args;
}

SaverArgs PreviewArgs(uint32_t window)
{
    SaverArgs args = {};
    args.mode = SAVER_MODE_PREVIEW;
    args.hasWindow = true;
    args.window = window;
    args.letter = 'p';
    args.saverLetter = true;
    args.hostSeen = true;
    return args;
}

SaverArgs RefusedArgs()
{
    SaverArgs args = {};
    args.mode = SAVER_MODE_INVALID;
    args.saverLetter = true;
    return args;
}
