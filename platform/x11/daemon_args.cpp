/*
 * Chooses a drawing host from the first argument alone: -root defers to the environment's window
 * id, -window-id to one on the line, and both ids go through ParseWindowId. A recognised option
 * that cannot be used comes back as DAEMON_HOST_GARBLED with a message, an unrecognised line as
 * DAEMON_HOST_NONE.
 */
#include "platform/x11/daemon_host.h"

#include <cstring>

static int DigitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // 'a' is 10 here, so it passes in base 16 and becomes -1 in base 10.
    return value < base ? value : -1;
}

bool ParseWindowId(const char* text, uint32_t* window)
{
    if (!text)
        return false;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (DigitValue(*text, base) < 0)
        return false;
    uint64_t value = 0;
    for (; *text; ++text) {
        int digit = DigitValue(*text, base);
        if (digit < 0)
            return false;
        value = value * (uint64_t)base + (uint64_t)digit;
        // Checked after each digit, so the next 64-bit multiplication cannot wrap however long the
        // text is: "0x100000000" is refused at its ninth digit.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    if (value == 0)
        return false;
    *window = (uint32_t)value;
    return true;
}

static bool IsOption(const char* arg, const char* name)
{
    // X programs take both "-name" and "--name".
    if (arg[0] != '-')
        return false;
    if (arg[1] == '-')
        ++arg;
    return std::strcmp(arg + 1, name) == 0;
}

// "-window-id=ID" as well as "-window-id ID".
static const char* AttachedValue(const char* arg, const char* name)
{
    if (arg[0] != '-')
        return nullptr;
    if (arg[1] == '-')
        ++arg;
    size_t length = std::strlen(name);
    // The '=' must follow the name directly. "-window-id=" gives an empty value, not null, which
    // ParseWindowId then refuses.
    if (std::strncmp(arg + 1, name, length) != 0 || arg[1 + length] != '=')
        return nullptr;
    return arg + 1 + length + 1;
}

static DaemonArgs Garbled(const char* problem)
{
    return {DAEMON_HOST_GARBLED, 0, problem};
}

static DaemonArgs HostWindow(uint32_t window)
{
    return {DAEMON_HOST_WINDOW, window, nullptr};
}

static DaemonArgs FromRoot(int argc, const char* hostEnv)
{
    if (argc > 2)
        return Garbled("-root takes no further arguments");
    // Unset and empty both mean the root window; a malformed id is refused below instead of
    // falling back to it.
    if (!hostEnv || !*hostEnv)
        return {DAEMON_HOST_ROOT, 0, nullptr};
    uint32_t window;
    if (!ParseWindowId(hostEnv, &window))
        return Garbled("XSCREENSAVER_WINDOW does not hold a window id");
    return HostWindow(window);
}

static DaemonArgs FromWindowId(int argc, const char* const* argv)
{
    const char* value = AttachedValue(argv[1], "window-id");
    // Counts the argv entries consumed, program name included: 2 for "-window-id=5", 3 for
    // "-window-id 5". Anything beyond that is refused.
    int used = 2;
    if (!value) {
        value = argc > 2 ? argv[2] : nullptr;
        used = 3;
    }
    if (!value)
        return Garbled("-window-id needs a window id");
    uint32_t window;
    if (!ParseWindowId(value, &window))
        return Garbled("-window-id needs a window id, in hex (0x...) or decimal");
    if (argc > used)
        return Garbled("-window-id takes one window id and nothing more");
    return HostWindow(window);
}

DaemonArgs ParseDaemonArgs(int argc, const char* const* argv, const char* hostEnv)
{
    if (argc < 2 || !argv[1])
        return {DAEMON_HOST_NONE, 0, nullptr};
    const char* first = argv[1];
    if (IsOption(first, "root"))
        return FromRoot(argc, hostEnv);
    if (IsOption(first, "window-id") || AttachedValue(first, "window-id"))
        return FromWindowId(argc, argv);
    return {DAEMON_HOST_NONE, 0, nullptr};
}
