/*
 * Runs one saver at a time against a private X server and judges it from outside, by its pixels
 * and its exit. SetUp must have opened the display before the waits can read windows. The waits
 * poll until a picture qualifies or time runs out, and the saver's pid is held only until its exit
 * has been seen.
 */
#include "tests/saver/saver_session.h"

#include <cstdio>

#include <csignal>

void SaverSession::SetUp()
{
    ASSERT_TRUE(StartXvfb(serverWidth, serverHeight, &server));
    display = XOpenDisplay(server.name.c_str());
    ASSERT_NE(display, nullptr);
}

void SaverSession::TearDown()
{
    // Runs even when SetUp failed half-way, hence the checks on saver and display. The saver and
    // the connection go before the server they use.
    if (saver > 0 && !WaitExit(saver, 0).finished)
        KillProgram(saver);
    if (display)
        XCloseDisplay(display);
    StopXvfb(&server);
}

pid_t SaverSession::StartSaver(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = launcher;
    argv.push_back(WirloPath());
    argv.insert(argv.end(), args.begin(), args.end());
    saver = SpawnProgram(argv, server.name, saverEnv);
    return saver;
}

bool ShowsKnot(const Picture& picture)
{
    if (picture.pixels.empty())
        return false;
    // At 320x240, 76800 pixels, this asks for over 1536 colourful and under 57600 lit ones, with
    // two opposite corners black.
    int pixels = picture.width * picture.height;
    int lit = CountLit(picture);
    // The knot fills a fair part of the middle and leaves the rest black.
    return CountColourful(picture) > pixels / 50 && lit < pixels * 3 / 4 &&
           picture.At(0, 0) == 0 && picture.At(picture.width - 1, picture.height - 1) == 0;
}

bool SaverSession::WaitForKnotIn(Window window)
{
    bool shown = WaitFor(
        [&] {
            Picture picture;
            return ReadWindow(display, window, &picture) && ShowsKnot(picture);
        },
        startTimeoutMs);
    if (!shown)
        std::fprintf(stderr, "no knot in 0x%lx; %s\n", (unsigned long)window,
                     DescribeStall(display, window, saver).c_str());
    return shown;
}

void SaverSession::WaitForFullScreenKnot()
{
    ASSERT_TRUE(WaitFor([&] { return FindWindowByName(display, "Screen Saver") != 0; },
                        startTimeoutMs));
    ASSERT_TRUE(WaitForKnotIn(DefaultRootWindow(display)));
}

bool SaverSession::WaitForTwoNewFrames(Window window)
{
    XSync(display, False);
    Picture last;
    if (!ReadWindow(display, window, &last))
        return false;
    for (int change = 0; change < 2; ++change) {
        Picture now;
        bool changed = WaitFor(
            [&] { return ReadWindow(display, window, &now) && CountDifferent(now, last) > 0; },
            startTimeoutMs);
        if (!changed)
            return false;
        // The second change is measured against the first, not against the starting picture.
        last = now;
    }
    return true;
}

ExitResult SaverSession::WaitSaverExit(int timeoutMs)
{
    // Once an exit was seen, later calls return the stored result instead of waiting on a pid that
    // is gone.
    if (saver <= 0)
        return ended;
    ExitResult result = WaitExit(saver, timeoutMs);
    if (result.finished) {
        ended = result;
        saver = 0;
    }
    return result;
}

bool SaverSession::StillRunning()
{
    return !WaitSaverExit(0).finished;
}
