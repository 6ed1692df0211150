// Hosts that change without pause: flooded with structure changes, and
// resized over and over down to a single pixel. The saver keeps up, draws,
// and ends normally with its host.
#include "tests/support/bad_input.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Another client floods the host with structure changes at full speed for
// five seconds: reparenting it between two windows, or unmapping and mapping
// it. The saver must keep up: a SIGTERM in the flood ends it as at any other
// time; once the flood is over it draws again when seen; and a host
// destroyed right after it ends the preview at once, not after working
// through a backlog.

enum Storm { REPARENT_STORM, MAP_STORM };
enum AfterStorm { SIGTERM_IN_STORM, DRAWS_AGAIN, HOST_DESTROYED_AT_ONCE };

struct FloodCase {
    const char* name;
    Storm storm;
    AfterStorm after;
};

const FloodCase FLOOD_CASES[] = {
    {"ReparentWithSigterm", REPARENT_STORM, SIGTERM_IN_STORM},
    {"ReparentThenDraws", REPARENT_STORM, DRAWS_AGAIN},
    {"ReparentThenHostGone", REPARENT_STORM, HOST_DESTROYED_AT_ONCE},
    {"MapUnmapWithSigterm", MAP_STORM, SIGTERM_IN_STORM},
    {"MapUnmapThenDraws", MAP_STORM, DRAWS_AGAIN},
    {"MapUnmapThenHostGone", MAP_STORM, HOST_DESTROYED_AT_ONCE},
};
constexpr int STORM_MS = 5000;
constexpr int SIGTERM_AT_MS = 1000;
// About a second, with room for a loaded machine; the suite prints the time.
constexpr int PROMPT_MS = 4000;

void PrintTo(const FloodCase& c, std::ostream* out)
{
    *out << c.name;
}

long MsSince(std::chrono::steady_clock::time_point start)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

// Ends where it began: the host mapped in its first parent. during is
// called every few requests with the time the storm has lasted.
int RunStorm(Display* owner, Window host, Window first, Window second, Storm storm,
             const std::function<void(long)>& during)
{
    auto start = std::chrono::steady_clock::now();
    int requests = 0;
    for (long elapsed = 0; elapsed < STORM_MS; ++requests) {
        if (storm == REPARENT_STORM)
            XReparentWindow(owner, host, requests % 2 ? first : second, 10, 10);
        else if (requests % 2)
            XMapWindow(owner, host);
        else
            XUnmapWindow(owner, host);
        if (requests % 64 == 0) {
            XFlush(owner);
            elapsed = MsSince(start);
            during(elapsed);
        }
    }
    XReparentWindow(owner, host, first, 10, 10);
    XMapWindow(owner, host);
    XSync(owner, False);
    return requests;
}

class HostFloods : public ::testing::TestWithParam<FloodCase> {};

TEST_P(HostFloods, AndTheSaverKeepsUp)
{
    const FloodCase& c = GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    Display* owner = XOpenDisplay(s.server.name.c_str());
    ASSERT_NE(owner, nullptr);
    Window first = CreateHostWindow(owner, 0, 0, HOST_WIDTH + 20, HOST_HEIGHT + 20);
    Window second = CreateHostWindow(owner, 400, 0, HOST_WIDTH + 20, HOST_HEIGHT + 20);
    Window host = XCreateSimpleWindow(owner, first, 10, 10, HOST_WIDTH, HOST_HEIGHT, 0, 0, 0);
    XMapWindow(owner, host);
    XSync(owner, False);
    StartOn(&s, PREVIEW_HOST, host);
    ASSERT_TRUE(ShowsKnotIn(s.display, host)) << SaverState(&s, host);

    // The signal comes a second into the storm, which goes on regardless.
    bool sent = false;
    long termMs = -1;
    ExitResult result = {false, false, 0};
    auto sentAt = std::chrono::steady_clock::now();
    int requests = RunStorm(owner, host, first, second, c.storm, [&](long elapsed) {
        if (c.after != SIGTERM_IN_STORM || result.finished || elapsed < SIGTERM_AT_MS)
            return;
        if (!sent) {
            kill(s.saver, SIGTERM);
            sent = true;
            sentAt = std::chrono::steady_clock::now();
        } else if ((result = WaitExit(s.saver, 0)).finished) {
            termMs = MsSince(sentAt);
            s.saver = 0;
        }
    });
    std::printf("%s: %d requests in %d ms\n", c.name, requests, STORM_MS);
    if (c.after == SIGTERM_IN_STORM) {
        XCloseDisplay(owner);
        std::printf("%s: %ld ms from SIGTERM to the saver's end\n", c.name, termMs);
        EXPECT_TRUE(termMs >= 0 && termMs <= PROMPT_MS)
            << "not ended by the end of the storm, " << STORM_MS - SIGTERM_AT_MS
            << " ms after the signal";
        EXPECT_TRUE(result.finished && result.signalled && result.code == SIGTERM)
            << Describe(result);
        return;
    }
    if (c.after == DRAWS_AGAIN) {
        // Seen again, it draws again, and soon: frames held for an unmapped
        // host must not stay held, nor wait behind the flood.
        Picture before, now;
        ASSERT_TRUE(ReadWindow(s.display, host, &before));
        EXPECT_TRUE(WaitFor(
            [&] {
                return ReadWindow(s.display, host, &now) && ShowsKnot(now) &&
                       CountDifferent(now, before) > 0;
            },
            PROMPT_MS))
            << SaverState(&s, host);
    }
    XDestroyWindow(owner, host);
    XSync(owner, False);
    auto destroyed = std::chrono::steady_clock::now();
    result = WaitExit(s.saver, c.after == DRAWS_AGAIN ? WAIT_MS : PROMPT_MS);
    long endMs = MsSince(destroyed);
    if (result.finished)
        s.saver = 0;
    XCloseDisplay(owner);
    std::printf("%s: %ld ms from the host's end to the saver's\n", c.name, endMs);
    EXPECT_TRUE(result.finished && !result.signalled && result.code == 0)
        << Describe(result) << " " << endMs << " ms after its host was destroyed";
}

INSTANTIATE_TEST_SUITE_P(Storms, HostFloods, ::testing::ValuesIn(FLOOD_CASES),
                         [](const ::testing::TestParamInfo<FloodCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The host is resized again and again without pause, through sizes down to
// one pixel (X has no smaller window). A preview keeps the size it was
// given; a daemon's window is followed. Either way the saver goes on drawing
// and ends normally with its host.

struct Size {
    unsigned width, height;
};

const Size STORM[] = {
    {1, 1}, {640, 480}, {1, 240}, {320, 1}, {2, 2}, {1000, 700}, {3, 500}, {500, 3}, {1, 1}, {77, 33},
};
constexpr int STORM_ROUNDS = 20;

class HostResized : public ::testing::TestWithParam<HostedMode> {};

TEST_P(HostResized, ManyTimesDownToOnePixelAndTheSaverCarriesOn)
{
    const HostedMode& mode = GetParam();
    Session s;
    ASSERT_TRUE(Open(&s));
    Window host = CreateHostWindow(s.display, 0, 0, HOST_WIDTH, HOST_HEIGHT);
    StartOn(&s, mode, host);
    ASSERT_TRUE(ShowsKnotIn(s.display, host)) << SaverState(&s, host);

    for (int round = 0; round < STORM_ROUNDS; ++round)
        for (const Size& size : STORM) {
            XResizeWindow(s.display, host, size.width, size.height);
            XFlush(s.display);
        }
    // And once more at each tiny size, long enough for a frame to be drawn.
    for (const Size& size : {Size{1, 1}, Size{1, 200}, Size{200, 1}}) {
        XResizeWindow(s.display, host, size.width, size.height);
        XSync(s.display, False);
        XResizeWindow(s.display, host, 300, 200);
        XSync(s.display, False);
        ASSERT_TRUE(DrawsOn(s.display, host)) << size.width << "x" << size.height;
    }
    ASSERT_TRUE(ShowsKnotIn(s.display, host)) << SaverState(&s, host);
    EXPECT_FALSE(WaitExit(s.saver, 0).finished) << "ended while its host still exists";

    XDestroyWindow(s.display, host);
    XSync(s.display, False);
    ExitResult result = End(&s);
    EXPECT_TRUE(result.finished && !result.signalled && result.code == 0) << Describe(result);
    Close(&s);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostResized, ::testing::ValuesIn(HOSTED_MODES),
                         [](const ::testing::TestParamInfo<HostedMode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
