#include "platform/x11/display.h"

#include "platform/x11/atoms.h"
#include "platform/x11/xwayland.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

static Display* Connection;
static bool ServerIsXWayland;
static char Refusal[256];
static volatile int StandardError = 2;

// The lines of text as one: each trimmed, empty ones left out, the rest
// joined by "; ".
static void JoinLines(const char* text, size_t length, char* line, size_t size)
{
    size_t used = 0;
    for (size_t at = 0; at < length;) {
        size_t end = at;
        while (end < length && text[end] != '\n')
            ++end;
        size_t from = at, to = end;
        while (from < to && (text[from] == ' ' || text[from] == '\t' || text[from] == '\r'))
            ++from;
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t' || text[to - 1] == '\r'))
            --to;
        if (to > from) {
            int wrote = std::snprintf(line + used, size - used, "%s%.*s", used ? "; " : "",
                                      (int)(to - from), text + from);
            used = wrote < 0 ? used : std::min(size - 1, used + (size_t)wrote);
        }
        at = end + 1;
    }
    line[used] = '\0';
}

static void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t wrote = write(fd, text, length);
        if (wrote <= 0)
            return;
        text += wrote;
        length -= (size_t)wrote;
    }
}

// Where the server refuses the connection, libxcb writes the server's
// reason straight to descriptor 2, as a line and an empty one after it, and
// Xlib's answer is only null. So while XOpenDisplay runs, descriptor 2 is a
// file in memory: where the connection failed, what it took is the
// refusal's reason, said in Wirlo's own line; where it succeeded, it goes
// on to stderr as it was. Nothing else runs meanwhile: no thread has
// started, and the signal handlers write only to their pipe.
static Display* OpenCapturingReason(const char* name)
{
    Refusal[0] = '\0';
    std::fflush(stderr);
    int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    int memory = saved >= 0 ? memfd_create("wirlo-xlib-stderr", MFD_CLOEXEC) : -1;
    if (memory < 0 || dup2(memory, 2) < 0) {
        if (saved >= 0)
            close(saved);
        if (memory >= 0)
            close(memory);
        return XOpenDisplay(name);
    }
    StandardError = saved;
    Display* display = XOpenDisplay(name);
    dup2(saved, 2);
    StandardError = 2;
    close(saved);
    char text[1024];
    ssize_t length = pread(memory, text, sizeof text, 0);
    close(memory);
    if (length <= 0)
        return display;
    if (display)
        WriteAll(2, text, (size_t)length);
    else
        JoinLines(text, (size_t)length, Refusal, sizeof Refusal);
    return display;
}

int X11StandardError()
{
    return StandardError;
}

const char* X11DisplayRefusal()
{
    return Refusal;
}

Display* X11OpenDisplay(const char* name)
{
    Display* display = OpenCapturingReason(name);
    if (display && !X11InternAtoms(display)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    Connection = display;
    ServerIsXWayland = display && X11QueryXWayland(display);
    return display;
}

Display* X11Display()
{
    return Connection;
}

void X11CloseDisplay()
{
    if (Connection)
        XCloseDisplay(Connection);
    Connection = nullptr;
    ServerIsXWayland = false;
}

bool X11ServerIsXWayland()
{
    return ServerIsXWayland;
}
