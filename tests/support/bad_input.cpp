/*
 * Starts the saver on a host window, polls that window until the knot shows or the picture
 * changes, then waits for the saver's end and words it for a failure message. The saver's process
 * and its recorded end live in the session.
 */
#include "tests/support/bad_input.h"

bool Open(Session* s)
{
    return s->Open(1024, 768);
}

void Close(Session* s)
{
    s->Close();
}

ExitResult End(Session* s)
{
    ExitResult result = s->WaitSaverExit(WAIT_MS);
    // The result keeps finished false after the kill, so the caller can still tell a hung saver
    // from one that ended.
    if (!result.finished)
        s->KillSaver();
    return result;
}

std::string Describe(const ExitResult& r)
{
    if (!r.finished)
        return "hung";
    return r.signalled ? "killed by signal " + std::to_string(r.code)
                       : "exit " + std::to_string(r.code);
}

std::string SaverState(Session* s, Window window)
{
    if (s->saver <= 0 && !s->ended.finished)
        return "no saver started";
    if (s->SaverRunning())
        return "the saver is still running; " + s->Describe(window);
    return "the saver ended: " + Describe(s->ended);
}

bool ShowsKnotIn(Display* display, Window window)
{
    return WaitFor(
        [&] {
            Picture picture;
            return ReadWindow(display, window, &picture) && ShowsKnot(picture);
        },
        WAIT_MS);
}

bool DrawsOn(Display* display, Window window)
{
    Picture before, now;
    return ReadWindow(display, window, &before) &&
           WaitFor([&] { return ReadWindow(display, window, &now) && CountDifferent(now, before) > 0; },
                   WAIT_MS);
}


pid_t StartOn(Session* s, const HostedMode& mode, Window host)
{
    std::vector<std::string> argv, env;
    HostedLine(mode, WirloPath(), host, &argv, &env);
    return s->StartSaver(std::vector<std::string>(argv.begin() + 1, argv.end()), env);
}

bool AsksForExtension(const XRequest& r, const std::string& name)
{
    // The size is checked before any byte is read: the name follows an 8-byte head, so GLX needs
    // at least 11 bytes. Its length arrives as 3, 0 from a little-endian client and as 0, 3 from a
    // big-endian one.
    if (r.major != X_QueryExtension || r.size < 8 + name.size())
        return false;
    size_t length = r.bigEndian ? (size_t)(r.bytes[4] << 8 | r.bytes[5])
                                : (size_t)(r.bytes[5] << 8 | r.bytes[4]);
    return length == name.size() && name.compare(0, length, (const char*)r.bytes + 8, length) == 0;
}
