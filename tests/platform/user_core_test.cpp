// The portable half of the Win32 subset on a driver of the test's own, with
// no X server: what the core decides by itself, given the native events a
// driver reports, and what it asks of the driver.
#include "platform/user/signals.h"
#include "platform/user/timers.h"
#include "platform/user/user_driver.h"
#include "platform/user/window_table.h"
#include "platform/win32.h"
#include "tests/support/recording_driver.h"
#include "tests/support/recording_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

bool RefuseWindows;
// The native windows that exist, each with its parent: ours made and not
// destroyed, less those a test says went behind our back.
std::map<HWND, HWND> NativeWindows;
// The timers' clock: it moves only when the loop waits, or a test says so.
int64_t NowMs;

int64_t TestClock()
{
    return NowMs;
}

std::string Named(const char* call, HWND hwnd)
{
    return std::string(call) + " " + std::to_string((uintptr_t)hwnd);
}

HWND TestCreate(const NativeWindowRequest& request)
{
    if (RefuseWindows)
        return nullptr;
    HWND hwnd = (HWND)NextHandle++;
    DriverCalls.push_back(Named("create", hwnd));
    NativeWindows[hwnd] = request.parent;
    return hwnd;
}

// A native window goes with its children.
void ForgetNative(HWND hwnd)
{
    NativeWindows.erase(hwnd);
    std::vector<HWND> children;
    for (const auto& [window, parent] : NativeWindows)
        if (parent == hwnd)
            children.push_back(window);
    for (HWND child : children)
        ForgetNative(child);
}

void TestDestroy(HWND hwnd)
{
    DriverCalls.push_back(Named("destroy", hwnd));
    ForgetNative(hwnd);
}

bool TestExists(HWND hwnd)
{
    return NativeWindows.count(hwnd) > 0;
}

void TestSetCursor(HWND hwnd, HCURSOR cursor)
{
    DriverCalls.push_back(Named(cursor ? "cursor" : "blank", hwnd));
}

void TestShow(HWND hwnd, bool)
{
    DriverCalls.push_back(Named("show", hwnd));
}

void TestTakeInput(HWND hwnd)
{
    DriverCalls.push_back(Named("takeInput", hwnd));
}

void TestReleaseInput()
{
    DriverCalls.push_back("releaseInput");
}

// Nothing native will ever come: waiting is the clock moving on to the
// timeout.
void TestWait(int timeoutMs, int)
{
    DriverCalls.push_back("wait " + std::to_string(timeoutMs));
    if (timeoutMs < 0) {
        ADD_FAILURE() << "the loop would wait for ever";
        PostQuitMessage(-1);
        return;
    }
    NowMs += timeoutMs;
}

// Only what the tests watch; the rest is the null driver's.
UserDriver TestDriver()
{
    UserDriver d = RecordingDriver();
    d.createWindow = TestCreate;
    d.destroyWindow = TestDestroy;
    d.showWindow = TestShow;
    d.takeInput = TestTakeInput;
    d.releaseInput = TestReleaseInput;
    d.windowExists = TestExists;
    d.setWindowCursor = TestSetCursor;
    d.waitForEvents = TestWait;
    return d;
}

const UserDriver TEST_DRIVER = TestDriver();

class UserCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDriver(&TEST_DRIVER);
        UserUseTimerClock(TestClock);
        NowMs = 1000000;
        ASSERT_TRUE(ResetRecordingClass());
        ResetRecordingDriver();
        RefuseWindows = false;
    }

    // Every window and message of a test goes with it.
    void TearDown() override
    {
        UserDestroyAllWindows();
        PendingEvents.clear();
        PostQuitMessage(0);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0)) { }
        EXPECT_EQ(UserWindowCount, 0);
    }

    static HWND Create(DWORD style, int width = 100, int height = 80, HWND parent = nullptr)
    {
        return CreateWindowEx(0, "Recording", "t", style, 0, 0, width, height, parent, nullptr,
                              nullptr, nullptr);
    }

    // A shown top-level window the window system says is on screen.
    static HWND CreateSeen()
    {
        HWND hwnd = Create(WS_POPUP | WS_VISIBLE);
        UserWindowViewable(hwnd, true);
        return hwnd;
    }

    static MSG Next()
    {
        MSG msg = {};
        EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0)) << "the loop ended";
        return msg;
    }

    // The windows that got WM_DESTROY, in the order they got it.
    static std::vector<HWND> Destroyed()
    {
        std::vector<HWND> result;
        for (const RecordedMessage& s : Recorded)
            if (s.message == WM_DESTROY)
                result.push_back(s.hwnd);
        return result;
    }
};

TEST_F(UserCore, PostedMessagesComeInOrderBeforeQuitAndPaint)
{
    HWND hwnd = Create(WS_POPUP);
    PendingEvents.push_back([hwnd] { UserWindowExposed(hwnd); });
    PostMessage(hwnd, WM_KEYDOWN, 1, 0);
    PostMessage(hwnd, WM_LBUTTONDOWN, 2, 0);
    // A burst of motion is the latest position; motion apart stays apart.
    PostMessage(hwnd, WM_MOUSEMOVE, 3, MAKELPARAM(1, 1));
    PostMessage(hwnd, WM_MOUSEMOVE, 3, MAKELPARAM(2, 3));
    PostMessage(hwnd, WM_KEYDOWN, 4, 0);
    PostMessage(hwnd, WM_MOUSEMOVE, 5, MAKELPARAM(4, 4));
    EXPECT_FALSE(PostMessage((HWND)0x9999, WM_KEYDOWN, 0, 0))
        << "a window not ours has no queue here";
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } expected[] = {{WM_KEYDOWN, 1, 0},
                    {WM_LBUTTONDOWN, 2, 0},
                    {WM_MOUSEMOVE, 3, MAKELPARAM(2, 3)},
                    {WM_KEYDOWN, 4, 0},
                    {WM_MOUSEMOVE, 5, MAKELPARAM(4, 4)}};
    for (const auto& e : expected) {
        MSG msg = Next();
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam);
        EXPECT_EQ(msg.lParam, e.lParam);
    }
    // With nothing posted the exposure is taken and becomes one WM_PAINT.
    MSG paint = Next();
    EXPECT_EQ(paint.message, (UINT)WM_PAINT);
    EXPECT_EQ(paint.hwnd, hwnd);

    PostMessage(hwnd, WM_KEYDOWN, 6, 0);
    PostQuitMessage(7);
    EXPECT_EQ(Next().wParam, 6u) << "a message posted before the quit comes first";
    MSG quit;
    EXPECT_FALSE(GetMessage(&quit, nullptr, 0, 0));
    EXPECT_EQ(quit.message, (UINT)WM_QUIT);
    EXPECT_EQ(quit.wParam, 7u);
}

// As Windows: a repaint comes before a timer that is due at the same time.
TEST_F(UserCore, PaintComesBeforeADueTimer)
{
    HWND hwnd = CreateSeen();
    SetTimer(hwnd, 1, 50, nullptr);
    NowMs += 50;
    PendingEvents.push_back([hwnd] { UserWindowExposed(hwnd); });
    MSG first = Next();
    while (first.message == WM_SIZE)
        first = Next();
    EXPECT_EQ(first.message, (UINT)WM_PAINT);
    EXPECT_EQ(Next().message, (UINT)WM_TIMER);
}

// A queue that is full refuses what comes next, and keeps what it has.
TEST_F(UserCore, AFullQueueRefusesMoreAndKeepsItsMessages)
{
    HWND hwnd = Create(WS_POPUP);
    int posted = 0;
    while (PostMessage(hwnd, WM_KEYDOWN, (WPARAM)posted, 0) && posted < 100000)
        ++posted;
    EXPECT_GT(posted, 0);
    EXPECT_LT(posted, 100000) << "the queue never filled";
    EXPECT_FALSE(PostMessage(hwnd, WM_KEYDOWN, 0, 0));
    for (int i = 0; i < posted; ++i) {
        MSG msg = Next();
        ASSERT_EQ(msg.message, (UINT)WM_KEYDOWN);
        ASSERT_EQ(msg.wParam, (WPARAM)i) << "message " << i << " of " << posted;
    }
}

TEST_F(UserCore, SizeChangesMergeIntoTheLatestAndAnUnchangedSizeIsNone)
{
    HWND hwnd = Create(WS_POPUP, 100, 80);
    PendingEvents.push_back([hwnd] {
        UserWindowResized(hwnd, 100, 80);
        UserWindowResized(hwnd, 300, 200);
        PostMessage(hwnd, WM_KEYDOWN, 1, 0);
        UserWindowResized(hwnd, 320, 240);
    });
    MSG first = Next();
    EXPECT_EQ(first.message, (UINT)WM_SIZE) << "the size keeps its place in the queue";
    EXPECT_EQ(first.lParam, MAKELPARAM(320, 240));
    EXPECT_EQ(Next().message, (UINT)WM_KEYDOWN);
    RECT rect;
    ASSERT_TRUE(GetClientRect(hwnd, &rect));
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 240);

    // Alone, with no change to merge it into, the same size again is no news.
    PendingEvents.push_back([hwnd] {
        UserWindowResized(hwnd, 320, 240);
        PostMessage(hwnd, WM_KEYDOWN, 2, 0);
    });
    EXPECT_EQ(Next().message, (UINT)WM_KEYDOWN);
}

TEST_F(UserCore, RefusedCreationLeavesNoWindow)
{
    const struct {
        const char* name;
        bool driverRefuses;
        LRESULT createAnswer;
        int destroys; // asked of the driver
    } cases[] = {
        {"the window system refuses", true, 0, 0},
        {"WM_CREATE answers -1", false, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverCalls.clear();
        RefuseWindows = c.driverRefuses;
        RecordingCreateAnswer = c.createAnswer;
        EXPECT_EQ(Create(WS_POPUP | WS_VISIBLE), nullptr);
        EXPECT_EQ(UserWindowCount, 0);
        int destroys = 0;
        for (const std::string& call : DriverCalls) {
            destroys += call.rfind("destroy", 0) == 0;
            EXPECT_NE(call.rfind("show", 0), 0u) << "a refused window was shown";
        }
        EXPECT_EQ(destroys, c.destroys);
    }
}

TEST_F(UserCore, DestroyTellsTheParentFirstAndTheDriverOnce)
{
    HWND parent = Create(WS_POPUP);
    HWND child = Create(WS_CHILD, 10, 10, parent);
    HWND grandchild = Create(WS_CHILD, 5, 5, child);
    PostMessage(child, WM_KEYDOWN, 1, 0);
    SetTimer(grandchild, 1, 10, nullptr);
    DriverCalls.clear();

    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(Destroyed(), (std::vector<HWND> {parent, child, grandchild}));
    // X destroys a window's subwindows with it.
    EXPECT_EQ(DriverCalls, std::vector<std::string> {Named("destroy", parent)});
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(PostMessage(child, WM_KEYDOWN, 2, 0));
    EXPECT_EQ(UserTimerTimeoutMs(), -1) << "a destroyed window's timer is still set";
    PostQuitMessage(0);
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0)) << "a destroyed window's message came";
}

TEST_F(UserCore, AWindowGoneBehindOurBackIsDestroyedWithoutTheDriver)
{
    HWND parent = Create(WS_POPUP | WS_VISIBLE);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, parent);
    DriverCalls.clear();
    PendingEvents.push_back([parent] { UserWindowGone(parent); });
    PendingEvents.push_back([] { PostQuitMessage(0); });
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(Destroyed(), (std::vector<HWND> {parent, child}));
    EXPECT_EQ(UserWindowCount, 0);
    EXPECT_EQ(DriverCalls, std::vector<std::string> {}) << "asked to destroy a window already gone";
}

// Another client's window, such as a daemon's or a settings dialog's
// preview pane, holding a saver window that holds a view.
constexpr uintptr_t FOREIGN_HOST = 0x400001;

TEST_F(UserCore, AWindowGoneTakesTheOutermostOfOursThatWentDownWithIt)
{
    enum Reported { HOST, VIEW, OTHER_FOREIGN };
    const struct {
        const char* name;
        Reported gone;
        bool saverNativeGone;  // besides the one reported
        int destroyed;         // 0 none, 1 the view, 2 the saver and then the view
    } cases[] = {
        {"the host", HOST, true, 2},
        {"the view, told before the saver window that went with it", VIEW, true, 2},
        {"the view alone, its parent still there", VIEW, false, 1},
        {"another client's window, hosting none of ours", OTHER_FOREIGN, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded.clear();
        HWND host = (HWND)FOREIGN_HOST;
        HWND saver = Create(WS_CHILD | WS_VISIBLE, 100, 80, host);
        HWND view = Create(WS_CHILD | WS_VISIBLE, 100, 80, saver);
        DriverCalls.clear();
        NativeWindows.erase(view);
        if (c.saverNativeGone)
            NativeWindows.erase(saver);
        UserWindowGone(c.gone == HOST ? host : c.gone == VIEW ? view : (HWND)(FOREIGN_HOST + 1));
        std::vector<std::vector<HWND>> expected = {{}, {view}, {saver, view}};
        EXPECT_EQ(Destroyed(), expected[c.destroyed]);
        EXPECT_EQ(IsWindow(saver), c.destroyed < 2);
        EXPECT_EQ(DriverCalls, std::vector<std::string> {}) << "asked to destroy a window gone";
        DestroyWindow(saver);
    }
}

// A new screen size reaches each top-level window of ours, as Windows tells
// them of a new display mode; not their children, nor ours inside another
// client's window, which follow their hosts.
TEST_F(UserCore, ANewScreenSizeIsToldToEveryTopLevelWindowOfOurs)
{
    HWND first = Create(WS_POPUP | WS_VISIBLE);
    Create(WS_CHILD | WS_VISIBLE, 10, 10, first);
    HWND second = Create(WS_POPUP);
    Create(WS_CHILD | WS_VISIBLE, 10, 10, (HWND)FOREIGN_HOST);
    PendingEvents.push_back([] { UserDisplayChanged(24, 1280, 800); });
    PendingEvents.push_back([] { PostQuitMessage(0); });
    MSG msg;
    std::vector<HWND> told;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (msg.message != WM_DISPLAYCHANGE)
            continue;
        EXPECT_EQ(msg.wParam, 24u);
        EXPECT_EQ(msg.lParam, MAKELPARAM(1280, 800));
        told.push_back(msg.hwnd);
    }
    EXPECT_EQ(told, (std::vector<HWND> {first, second}));
}

TEST_F(UserCore, GetWindowWalksTheChildrenOfOneParentOnly)
{
    HWND parent = Create(WS_POPUP | WS_VISIBLE);
    HWND first = Create(WS_CHILD | WS_VISIBLE, 10, 10, parent);
    HWND inside = Create(WS_CHILD | WS_VISIBLE, 10, 10, first);  // a grandchild
    HWND other = Create(WS_POPUP | WS_VISIBLE);                  // another parent's
    HWND second = Create(WS_CHILD | WS_VISIBLE, 10, 10, parent);
    Create(WS_CHILD | WS_VISIBLE, 10, 10, other);
    HWND third = Create(WS_CHILD | WS_VISIBLE, 10, 10, parent);
    DestroyWindow(second);
    const struct {
        const char* name;
        HWND hwnd;
        UINT relation;
        HWND expected;
    } cases[] = {
        {"the first child", parent, GW_CHILD, first},
        {"the next, past a destroyed one", first, GW_HWNDNEXT, third},
        {"after the last", third, GW_HWNDNEXT, nullptr},
        {"a child's child", first, GW_CHILD, inside},
        {"a window without children", inside, GW_CHILD, nullptr},
        {"a destroyed window", second, GW_HWNDNEXT, nullptr},
        {"another client's window", (HWND)FOREIGN_HOST, GW_CHILD, nullptr},
        {"a relation it does not know", parent, 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetWindow(c.hwnd, c.relation), c.expected);
    }
}

TEST_F(UserCore, TheCursorIsSetOnEveryWindowOfOursThatTakesThePointer)
{
    HWND top = Create(WS_POPUP | WS_VISIBLE, 10, 10);
    HWND view = Create(WS_CHILD | WS_VISIBLE, 10, 10, top);
    HWND hosted = Create(WS_CHILD | WS_VISIBLE, 10, 10, (HWND)FOREIGN_HOST);
    HWND hostedView = Create(WS_CHILD | WS_VISIBLE, 10, 10, hosted);
    ASSERT_NE(hostedView, nullptr);
    static HCURSOR arrow = (HCURSOR)&arrow;
    DriverCalls.clear();
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    // Inside another client's window the pointer and its cursor are the host's.
    EXPECT_EQ(DriverCalls, (std::vector<std::string> {Named("blank", top), Named("blank", view)}));
    DriverCalls.clear();
    SetCursor(arrow);
    EXPECT_EQ(DriverCalls,
              (std::vector<std::string> {Named("cursor", top), Named("cursor", view)}));

    // A window gone behind our back that shows the cursor again on its way
    // out has no native window left to show it on.
    DriverCalls.clear();
    RecordingOnDestroy = [arrow = arrow](HWND) { SetCursor(arrow); };
    NativeWindows.erase(view);
    NativeWindows.erase(top);
    UserWindowGone(view);
    RecordingOnDestroy = nullptr;
    EXPECT_EQ(Destroyed(), (std::vector<HWND> {top, view}));
    EXPECT_EQ(DriverCalls, std::vector<std::string> {});
}

TEST_F(UserCore, AFullScreenWindowTakesInputAndGivesItBackWhenDestroyed)
{
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, "Recording", "t", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(DriverCalls,
              (std::vector<std::string> {Named("create", hwnd), Named("show", hwnd),
                                         Named("takeInput", hwnd), Named("destroy", hwnd),
                                         "releaseInput"}));
}

TEST_F(UserCore, SetTimerWithTheSameIdReplacesItsPeriod)
{
    HWND hwnd = CreateSeen();
    EXPECT_EQ(SetTimer(hwnd, 5, 60000, nullptr), 5u);
    EXPECT_EQ(UserTimerTimeoutMs(), 60000);
    // Were the first not replaced, it would still be due first.
    EXPECT_EQ(SetTimer(hwnd, 5, 20, nullptr), 5u);
    EXPECT_EQ(SetTimer(hwnd, 6, 30000, nullptr), 6u);
    EXPECT_EQ(UserTimerTimeoutMs(), 20);
    MSG tick = Next();
    EXPECT_EQ(tick.message, (UINT)WM_TIMER);
    EXPECT_EQ(tick.wParam, 5u);
    EXPECT_EQ(tick.time, (DWORD)NowMs) << "a tick is stamped with the time it was taken";
    EXPECT_EQ(DriverCalls.back(), "wait 20");
    EXPECT_TRUE(KillTimer(hwnd, 5));
    EXPECT_FALSE(KillTimer(hwnd, 5)) << "there was only one timer 5";
    EXPECT_EQ(UserTimerTimeoutMs(), 30000 - 20) << "the other timer kept its time";
    EXPECT_TRUE(KillTimer(hwnd, 6));
    EXPECT_EQ(UserTimerTimeoutMs(), -1);
}

TEST_F(UserCore, PeriodsUnderTenMillisecondsAreRaisedToTen)
{
    HWND hwnd = CreateSeen();
    SetTimer(hwnd, 1, 1, nullptr);
    EXPECT_EQ(UserTimerTimeoutMs(), 10);
    SetTimer(hwnd, 1, 0, nullptr);
    EXPECT_EQ(UserTimerTimeoutMs(), 10);
}

TEST_F(UserCore, MissedTicksCollapseIntoOne)
{
    HWND hwnd = CreateSeen();
    SetTimer(hwnd, 1, 200, nullptr);
    NowMs += 700;  // busy elsewhere for three periods and a half
    EXPECT_EQ(UserTimerTimeoutMs(), 0);
    EXPECT_EQ(Next().message, (UINT)WM_TIMER);
    // The next tick is one period from the last, not one owed period later.
    EXPECT_EQ(UserTimerTimeoutMs(), 200);
    EXPECT_EQ(Next().message, (UINT)WM_TIMER);
    EXPECT_EQ(DriverCalls.back(), "wait 200");
}

TEST_F(UserCore, TimersOfAWindowNoOneCanSeeAreHeld)
{
    const struct {
        const char* name;
        std::function<void(HWND)> hide, show;
    } cases[] = {
        {"unmapped", [](HWND h) { UserWindowViewable(h, false); },
         [](HWND h) { UserWindowViewable(h, true); }},
        {"fully obscured", [](HWND h) { UserWindowObscured(h, true); },
         [](HWND h) { UserWindowObscured(h, false); }},
        {"of no size", [](HWND h) { UserWindowResized(h, 0, 80); },
         [](HWND h) { UserWindowResized(h, 100, 80); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = CreateSeen();
        SetTimer(hwnd, 1, 50, nullptr);
        EXPECT_GE(UserTimerTimeoutMs(), 0);
        c.hide(hwnd);
        EXPECT_EQ(UserTimerTimeoutMs(), -1) << "the loop would wake for a window no one sees";
        c.show(hwnd);
        EXPECT_GE(UserTimerTimeoutMs(), 0);
        MSG msg = Next();
        while (msg.message == WM_SIZE)
            msg = Next();
        EXPECT_EQ(msg.message, (UINT)WM_TIMER);
        DestroyWindow(hwnd);
    }
}

TEST_F(UserCore, AWindowNeverShownIsNotHeld)
{
    HWND hwnd = Create(WS_POPUP);
    SetTimer(hwnd, 1, 10, nullptr);
    EXPECT_GE(UserTimerTimeoutMs(), 0);
    EXPECT_EQ(Next().message, (UINT)WM_TIMER);
}

TEST_F(UserCore, ANewlyMappedWindowIsNotTakenToBeCovered)
{
    HWND hwnd = CreateSeen();
    SetTimer(hwnd, 1, 10, nullptr);
    UserWindowObscured(hwnd, true);
    UserWindowViewable(hwnd, false);
    // Mapped again, it is seen until the window system says otherwise.
    UserWindowViewable(hwnd, true);
    EXPECT_GE(UserTimerTimeoutMs(), 0);
}

} // namespace
