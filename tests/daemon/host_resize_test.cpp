// The host changes size while Wirlo starts: a display in front of the server
// holds each request of the start-up in turn, from the first to the first
// frame shown, until another client has resized the host. Wherever the
// change falls among Wirlo's looks at the host and the making of its
// windows, the saver window and the view must end at the host's new size
// with the knot centred in it, in every mode in which a host is handed over.
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include "tests/support/hosted_saver.h"
#include "tests/support/hosted_modes.h"
#include "tests/support/x_fixture.h"
#include "tests/support/x_proxy.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/shmproto.h>
#include <GL/glxproto.h>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Larger, and of another shape: a view left at the first size draws its
// knot small and off centre.
constexpr Size FIRST = {200, 150}, FINAL = {400, 360};
constexpr int SHOWN_MS = 30000;
// Once the knot shows, the saver has run its loop: a size it follows comes
// within a few frames.
constexpr int FOLLOWED_MS = 10000;
// A start-up that loses the change loses it for good; after this many such
// requests the rest are not tried, so that a broken build fails in minutes.
constexpr int MAX_LOST = 3;

class HostResizedAtRequest : public XSessionTest,
                             public ::testing::WithParamInterface<HostedMode> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Open(800, 600));
        shm = ExtensionOpcode(server.name, "MIT-SHM");
        glx = ExtensionOpcode(server.name, "GLX");
        // The host belongs to another client, which the proxy's thread alone
        // uses while a run goes on.
        owner = XOpenDisplay(server.name.c_str());
        ASSERT_NE(owner, nullptr);
    }

    void TearDown() override
    {
        KillSaver();
        if (owner)
            XCloseDisplay(owner);
        XSessionTest::TearDown();
    }

    // Requests that present a frame: MIT-SHM's ShmPutImage, the core
    // PutImage and GLX's SwapBuffers, whichever this Mesa uses on this server.
    bool PresentsFrame(const XRequest& r) const
    {
        return r.major == X_PutImage || (shm && r.major == shm && r.minor == X_ShmPutImage) ||
               (glx && r.major == glx && r.minor == X_GLXSwapBuffers);
    }

    void StartThrough(const XProxy& proxy, Window host)
    {
        std::vector<std::string> argv, env;
        HostedLine(GetParam(), WirloPath(), host, &argv, &env);
        saver = SpawnProgram(argv, proxy.name, env);
        ended = {};
    }

    // In the saver window, whatever its size.
    bool KnotShows(Window host)
    {
        return WaitFor(
            [&] {
                std::vector<Window> saver = Children(display, host);
                Picture picture;
                return saver.size() == 1 && ReadWindow(display, saver[0], &picture) &&
                       ShowsKnot(picture);
            },
            SHOWN_MS);
    }

    bool EndsAtFinalSize(Window host)
    {
        return WaitFor(
            [&] {
                Picture picture;
                return SaverFills(display, host, FINAL) && ReadWindow(display, host, &picture) &&
                       KnotFits(ColourSpread(picture), FINAL.width, FINAL.height);
            },
            FOLLOWED_MS);
    }

    std::string Inside(Window host)
    {
        std::string text;
        std::vector<Window> level = {host};
        while (!level.empty()) {
            Size s = {0, 0};
            SizeOf(display, level[0], &s);
            text += (text.empty() ? "host " : ", inside ") + std::to_string(s.width) + "x" +
                    std::to_string(s.height);
            level = Children(display, level[0]);
        }
        return text;
    }

    int shm = 0, glx = 0;
    Display* owner = nullptr;
};

TEST_P(HostResizedAtRequest, SaverAndViewEndAtTheHostsFinalSize)
{
    // How many requests the start-up takes, up to its first frame, counted
    // on an undisturbed run.
    std::atomic<int> requests{0};
    Window host = CreateHostWindow(owner, 20, 20, FIRST.width, FIRST.height);
    XProxyRule count;
    count.matches = [&](const XRequest& r) {
        ++requests;
        return PresentsFrame(r);
    };
    count.act = [] {};
    XProxy counter;
    ASSERT_TRUE(StartXProxy(server.name, count, &counter));
    StartThrough(counter, host);
    bool presented = WaitFor([&] { return counter.acted.load(); }, SHOWN_MS);
    KillSaver();
    StopXProxy(&counter);
    XDestroyWindow(owner, host);
    XSync(owner, False);
    ASSERT_TRUE(presented) << "the saver never presented a frame";
    ASSERT_GT(requests.load(), 10);

    std::vector<int> lost;
    for (int n = 1; n <= requests && (int)lost.size() < MAX_LOST; ++n) {
        SCOPED_TRACE("host resized at request " + std::to_string(n));
        host = CreateHostWindow(owner, 20, 20, FIRST.width, FIRST.height);
        XProxyRule rule;
        rule.nth = n;
        rule.matches = [](const XRequest&) { return true; };
        rule.act = [this, host] {
            XResizeWindow(owner, host, FINAL.width, FINAL.height);
            XSync(owner, False);
        };
        XProxy proxy;
        ASSERT_TRUE(StartXProxy(server.name, rule, &proxy));
        StartThrough(proxy, host);
        // A start-up may take a few requests more or fewer than the first;
        // the frames that follow make the rest.
        bool acted = WaitFor([&] { return proxy.acted.load(); }, SHOWN_MS);
        bool shown = acted && KnotShows(host);
        bool followed = shown && EndsAtFinalSize(host);
        std::string state = Inside(host);
        bool running = SaverRunning();
        KillSaver();
        StopXProxy(&proxy);
        XDestroyWindow(owner, host);
        XSync(owner, False);
        ASSERT_TRUE(running) << "the saver ended: " << state;
        ASSERT_TRUE(acted) << "the saver never made that request";
        ASSERT_TRUE(shown) << "no knot: " << state;
        if (!followed) {
            lost.push_back(n);
            ADD_FAILURE() << "the resize was lost: " << state;
        }
    }
    std::printf("%d requests up to the first frame; the resize lost at %zu of those tried\n",
                requests.load(), lost.size());
}

INSTANTIATE_TEST_SUITE_P(Modes, HostResizedAtRequest, ::testing::ValuesIn(HOSTED_MODES),
                         [](const ::testing::TestParamInfo<HostedMode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
