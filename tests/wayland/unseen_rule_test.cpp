// The unseen rule of the Wayland driver: a surface whose compositor leaves
// the question for its next frame unanswered for 200 ms is reported not
// viewable, so that the portable half holds its timers, and viewable again
// once the answer comes. The compositor is a server of the test's own in
// this process (libwayland-server on one end of a socket pair, on a thread
// of its own), which offers surfaces and answers their frames' questions at
// once, late or never; the driver's side is its real connection code.
#include "platform/user/window_table.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_egl.h"
#include "platform/wayland/wayland_records.h"
#include "platform/win32.h"
#include "tests/support/recording_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#include <wayland-server.h>

namespace {

constexpr int NEVER = -1;

// The compositor: answers each frame's question answerMs after it came,
// or not until told to answer what it left unanswered. Everything of
// libwayland-server stays on its thread.
struct FrameServer {
    wl_display* display = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<int> answerMs{0};
    std::atomic<bool> answerLeftOnes{false};
    std::vector<wl_resource*> unanswered;
};

FrameServer* Server;

struct Question {
    wl_resource* callback;
    wl_event_source* timer;
};

int Answer(void* data)
{
    Question* q = (Question*)data;
    wl_callback_send_done(q->callback, 0);
    wl_resource_destroy(q->callback);
    wl_event_source_remove(q->timer);
    delete q;
    return 0;
}

void SurfaceFrame(wl_client* client, wl_resource*, uint32_t id)
{
    wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    int after = Server->answerMs.load();
    if (after == NEVER) {
        Server->unanswered.push_back(callback);
        return;
    }
    Question* q = new Question{callback, nullptr};
    q->timer = wl_event_loop_add_timer(wl_display_get_event_loop(Server->display), Answer, q);
    wl_event_source_timer_update(q->timer, after > 0 ? after : 1);
}

void DestroyResource(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

struct wl_surface_interface SurfaceInterface()
{
    struct wl_surface_interface s = {};
    s.destroy = DestroyResource;
    s.frame = SurfaceFrame;
    return s;
}
const struct wl_surface_interface SURFACE = SurfaceInterface();

void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id)
{
    wl_resource* surface =
        wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    wl_resource_set_implementation(surface, &SURFACE, nullptr, nullptr);
}

struct wl_compositor_interface CompositorInterface()
{
    struct wl_compositor_interface c = {};
    c.create_surface = CreateSurface;
    return c;
}
const struct wl_compositor_interface COMPOSITOR = CompositorInterface();

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* r = wl_resource_create(client, &wl_compositor_interface, (int)version, id);
    wl_resource_set_implementation(r, &COMPOSITOR, nullptr, nullptr);
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::string(interface) == wl_compositor_interface.name)
        *(wl_compositor**)data =
            (wl_compositor*)wl_registry_bind(registry, name, &wl_compositor_interface, 1);
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY = {OnGlobal, OnGlobalRemove};

HWND CreatedByDriver(const NativeWindowRequest&)
{
    return (HWND)NextHandle++;
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct AnswerCase {
    const char* name;
    int answerMs;
    bool answered;
};

const AnswerCase ANSWER_CASES[] = {
    {"AtOnce", 0, true},
    {"FiftyMsLate", 50, true},
    {"Never", NEVER, false},
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

// A top-level of the portable half on a driver of the test's own, drawn on
// a real surface of the test's compositor.
class UnseenRule : public ::testing::TestWithParam<AnswerCase> {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        Server = &server;
        server.display = wl_display_create();
        ASSERT_NE(server.display, nullptr);
        wl_global_create(server.display, &wl_compositor_interface, 4, nullptr, BindCompositor);
        ASSERT_NE(wl_client_create(server.display, fds[0]), nullptr);
        server.thread = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(server.display);
            while (!server.stop.load()) {
                wl_event_loop_dispatch(loop, 10);
                if (server.answerLeftOnes.exchange(false)) {
                    for (wl_resource* callback : server.unanswered) {
                        wl_callback_send_done(callback, 0);
                        wl_resource_destroy(callback);
                    }
                    server.unanswered.clear();
                }
                wl_display_flush_clients(server.display);
            }
        });
        Wayland = WaylandGlobals{};
        Wayland.display = wl_display_connect_to_fd(fds[1]);
        ASSERT_NE(Wayland.display, nullptr);
        wl_registry* registry = wl_display_get_registry(Wayland.display);
        wl_registry_add_listener(registry, &REGISTRY, &compositor);
        ASSERT_GE(wl_display_roundtrip(Wayland.display), 0);
        wl_registry_destroy(registry);
        ASSERT_NE(compositor, nullptr);

        ResetRecordingDriver();
        driver = RecordingDriver();
        driver.createWindow = CreatedByDriver;
        UseDriver(&driver);
        static ATOM registered = [] {
            WNDCLASS plain = {};
            plain.lpfnWndProc = PlainProc;
            plain.lpszClassName = "Plain";
            return RegisterClass(&plain);
        }();
        ASSERT_NE(registered, 0);
        saver = CreateWindowEx(0, "Plain", "Screen Saver", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(saver, nullptr);
        UserWindowViewable(saver, true);
        top = WaylandRecord{};
        top.hwnd = saver;
        top.surface = wl_compositor_create_surface(compositor);
        WaylandWindows[0] = top;
    }

    void TearDown() override
    {
        WaylandRecord& r = WaylandWindows[0];
        if (r.frame)
            wl_callback_destroy(r.frame);
        if (r.surface)
            wl_surface_destroy(r.surface);
        WaylandWindows[0] = WaylandRecord{};
        if (saver)
            DestroyWindow(saver);
        UseDriver(nullptr);
        WaylandTerminateEgl();
        if (compositor)
            wl_compositor_destroy(compositor);
        if (Wayland.display)
            wl_display_disconnect(Wayland.display);
        Wayland = WaylandGlobals{};
        server.stop = true;
        if (server.thread.joinable())
            server.thread.join();
        if (server.display)
            wl_display_destroy(server.display);
        Server = nullptr;
    }

    bool Viewable()
    {
        WindowRecord* r = UserFindWindowRecord(saver);
        return r && r->viewable;
    }

    FrameServer server;
    wl_compositor* compositor = nullptr;
    UserDriver driver;
    HWND saver = nullptr;
    WaylandRecord top;
};

TEST_P(UnseenRule, AnUnansweredFrameIsUnseenUntilItsAnswer)
{
    const AnswerCase& c = GetParam();
    server.answerMs = c.answerMs;
    WaylandRecord& record = WaylandWindows[0];
    WaylandAskForFrame(record);
    auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(WaylandFrameWanted(record), c.answered);
    EXPECT_EQ(Viewable(), c.answered);
    if (c.answered)
        return;
    // Given up on no sooner than the rule says, and at once while the same
    // question stays unanswered.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(200));
    EXPECT_FALSE(WaylandFrameWanted(record));
    // The compositor answers at last: the surface is seen again, as soon
    // as the answer is read, and the next frame is wanted.
    server.answerLeftOnes = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Viewable() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_GE(wl_display_roundtrip(Wayland.display), 0);
        WaylandDispatchFrameAnswers();
    }
    EXPECT_TRUE(Viewable());
    EXPECT_TRUE(WaylandFrameWanted(record));
}

INSTANTIATE_TEST_SUITE_P(Answers, UnseenRule, ::testing::ValuesIn(ANSWER_CASES),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
