// The dialog manager of the portable half, on the module's own template
// (2003: one default push button, OK) and a driver of the test's own that
// reports what a user does: what the dialog procedure hears, what
// DialogBox returns, and what the driver is asked to make and draw.
#include "platform/user/dialog_box.h"
#include "platform/user/user_driver.h"
#include "platform/win32.h"
#include "tests/support/recording_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int TEMPLATE = 2003;
// FONT and OWNER are made-up handles that the fakes below compare but do not look into. OWNER
// differs from the handles SetUp starts at 0x500, and it is the one handle TestWindowExists
// accepts.
const HFONT FONT = (HFONT)(uintptr_t)0x77;
const HWND OWNER = (HWND)(uintptr_t)0x900;

// Filled in order of creation, so after a full opening [0] is the frame and [1] the button. A
// refused request is recorded too.
std::vector<DialogWindowRequest> Requests;
HWND Frame, Button;
// Each flag makes one creation step fail, so a test can stop the opening at that point and see
// what is undone. SetUp lowers them again.
bool RefuseFont, RefuseFrame, RefuseButton;

HFONT TestCreateFont(const char* face, int points)
{
    // Noted before a refusal is decided, which is why the "no font" case still expects this call.
    DriverCalls.push_back("font " + std::string(face) + " " + std::to_string(points));
    return RefuseFont ? nullptr : FONT;
}

void TestDeleteFont(HFONT font)
{
    EXPECT_EQ(font, FONT);
    DriverCalls.push_back("deleteFont");
}

// Base units of 6 by 13 pixels, as an 8-point sans at 96 dpi gives.
BOOL TestTextExtent(HFONT font, const char* text, SIZE* size)
{
    EXPECT_EQ(font, FONT);
    // The average letter width comes from these 52 letters: 286 / 52 is 5.5, which rounds up to
    // the 6 pixels the layout test counts on.
    EXPECT_STREQ(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    *size = {286, 13};
    return TRUE;
}

HWND TestCreateDialogWindow(const DialogWindowRequest& request)
{
    Requests.push_back(request);
    // A request with a parent is for the button, one without is for the frame. Frame and Button
    // are set just when creation succeeds, and the tests' events aim at them.
    if (request.parent ? RefuseButton : RefuseFrame)
        return nullptr;
    HWND hwnd = (HWND)NextHandle++;
    (request.parent ? Button : Frame) = hwnd;
    return hwnd;
}

void TestShow(HWND dialog)
{
    EXPECT_EQ(dialog, Frame);
    DriverCalls.push_back("show");
}

void TestDestroy(HWND dialog)
{
    // The frame alone is expected here; the button is its child and gets no destroy call of its
    // own.
    EXPECT_EQ(dialog, Frame);
    DriverCalls.push_back("destroy");
}

void TestDraw(HWND button, HFONT font, const char* text, bool isDefault, bool pressed)
{
    EXPECT_EQ(button, Button);
    EXPECT_EQ(font, FONT);
    EXPECT_STREQ(text, "OK");
    EXPECT_TRUE(isDefault);
    DriverCalls.push_back(pressed ? "draw pressed" : "draw");
}

// The user has done all the test says: a dialog still open would wait on.
void TestWait(int, int)
{
    ADD_FAILURE() << "the dialog is still open after everything the user did";
    // Ends the dialog so that DialogBox can return and the test fails instead of hanging. No case
    // expects -2, so it cannot pass for a real result.
    EndDialog(Frame, -2);
}

bool TestWindowExists(HWND hwnd)
{
    return hwnd == OWNER;
}

BOOL TestClientToScreen(HWND hwnd, POINT* point)
{
    if (hwnd != OWNER)
        return FALSE;
    // Puts the owner's client corner at (100, 50) on the screen, where the layout test expects a
    // template position of (0, 0) to land.
    point->x += 100, point->y += 50;
    return TRUE;
}

int TestMetrics(int index)
{
    return index == SM_CXSCREEN ? 1024 : index == SM_CYSCREEN ? 768 : 0;
}

UserDriver TestDriver()
{
    // Members not replaced below keep what RecordingDriver gives them.
    UserDriver d = RecordingDriver();
    d.createDialogFont = TestCreateFont;
    d.deleteDialogFont = TestDeleteFont;
    d.getTextExtent = TestTextExtent;
    d.createDialogWindow = TestCreateDialogWindow;
    d.showDialogWindow = TestShow;
    d.destroyDialogWindow = TestDestroy;
    d.drawDialogButton = TestDraw;
    d.waitForEvents = TestWait;
    d.windowExists = TestWindowExists;
    d.clientToScreen = TestClientToScreen;
    d.getSystemMetrics = TestMetrics;
    return d;
}

const UserDriver TEST_DRIVER = TestDriver();

struct Heard {
    HWND dialog;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Messages in the order the procedure got them, across the whole life of the dialog, so tests can
// check the first and the last.
std::vector<Heard> ProcHeard;
// What the procedure ends the dialog with on OK, and in WM_INITDIALOG
// (0: it does not end it there).
INT_PTR ResultOnOk, ResultOnInit;

// Like the saver's own: only OK ends the dialog, every command is handled.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ProcHeard.push_back({dialog, msg, wParam, lParam});
    if (msg == WM_INITDIALOG && ResultOnInit)
        EndDialog(dialog, ResultOnInit);
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK)
        EndDialog(dialog, ResultOnOk);
    // IDCANCEL is reported as handled but ends nothing, so Escape and the close box leave the
    // dialog open.
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

WPARAM Command(WORD id, WORD code)
{
    // Packs the id into the low word and the code into the high one: id 2 with code 1 gives
    // 0x10002. Widening before the shift keeps a code of 0x8000 or more from overflowing an int.
    return (WPARAM)id | (WPARAM)code << 16;
}

// Tests queue user actions in PendingEvents, call Run, which returns once the dialog has ended,
// and then read DriverCalls, Requests and ProcHeard. Since this state is global, whatever one run
// leaves must be reset before the next.
class DialogBoxTest : public ::testing::Test {
protected:
    // Also called by hand inside tests that open several dialogs, because gtest runs it once per
    // test. It must come before a case queues events or raises a flag, since it resets that state.
    void SetUp() override
    {
        UseDriver(&TEST_DRIVER);
        ResetRecordingDriver();
        Requests.clear();
        ProcHeard.clear();
        Frame = Button = nullptr;
        NextHandle = 0x500;
        RefuseFont = RefuseFrame = RefuseButton = false;
        ResultOnOk = IDOK;
        ResultOnInit = 0;
    }

    static INT_PTR Run(HWND owner = nullptr, int name = TEMPLATE)
    {
        return DialogBox(nullptr, MAKEINTRESOURCE(name), owner, RecordingProc);
    }

    // The commands the procedure heard, as (wParam, lParam).
    static std::vector<std::pair<WPARAM, LPARAM>> Commands()
    {
        std::vector<std::pair<WPARAM, LPARAM>> result;
        for (const Heard& h : ProcHeard)
            if (h.message == WM_COMMAND)
                result.push_back({h.wParam, h.lParam});
        return result;
    }

    // The procedure hears WM_INITDIALOG first, with the button to focus, and
    // WM_DESTROY last; the driver is told to destroy what it made, once,
    // and to let go of the font.
    static void ExpectOpenedAndClosed()
    {
        // A failed ASSERT leaves just this helper, not the calling test; it guards the front, back
        // and size - 2 accesses below.
        ASSERT_GE(ProcHeard.size(), 2u);
        EXPECT_EQ(ProcHeard.front().message, (UINT)WM_INITDIALOG);
        EXPECT_EQ(ProcHeard.front().wParam, (WPARAM)Button);
        EXPECT_EQ(ProcHeard.back().message, (UINT)WM_DESTROY);
        for (const Heard& h : ProcHeard)
            EXPECT_EQ(h.dialog, Frame);
        ASSERT_GE(DriverCalls.size(), 2u);
        // The font goes last, after the window whose button is drawn with it.
        EXPECT_EQ(DriverCalls[DriverCalls.size() - 2], "destroy");
        EXPECT_EQ(DriverCalls.back(), "deleteFont");
    }
};

TEST_F(DialogBoxTest, LaidOutInDialogUnitsOfTheTemplatesFont)
{
    const struct {
        const char* name;
        HWND owner;
        int x, y;  // the frame's on the screen
    } cases[] = {
        {"no owner: centred", nullptr, (1024 - 279) / 2, (768 - 154) / 2},
        {"from the owner's corner", OWNER, 100, 50},
        {"an owner that is no window: centred", (HWND)(uintptr_t)0x901, (1024 - 279) / 2,
         (768 - 154) / 2},
    };
    // With base units of 6 by 13, x scales by 6/4 and y by 13/8. The frame is 186 * 6 / 4 = 279 by
    // 95 * 13 / 8 = 154.4, so 154. The button's x is 129 * 6 / 4 = 193.5, rounded to 194, and its
    // height 14 * 13 / 8 = 22.75, rounded to 23.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PendingEvents.push_back([] { UserDialogKey(Frame, VK_RETURN); });
        EXPECT_EQ(Run(c.owner), IDOK);
        EXPECT_EQ(DriverCalls.front(), "font MS Sans Serif 8");
        ASSERT_EQ(Requests.size(), 2u);
        // 186 x 95 units at (0, 0); OK 50 x 14 at (129, 7), rounded as MulDiv does.
        const DialogWindowRequest& frame = Requests[0];
        EXPECT_EQ(frame.parent, nullptr);
        // A handle that names no window, such as 0x901, must not reach the driver as owner; the
        // dialog is then centred as if it had none.
        EXPECT_EQ(frame.owner, c.owner == OWNER ? OWNER : nullptr);
        EXPECT_EQ(frame.x, c.x);
        EXPECT_EQ(frame.y, c.y);
        EXPECT_EQ(frame.width, 279);
        EXPECT_EQ(frame.height, 154);
        EXPECT_STREQ(frame.title, "Wirlo");
        EXPECT_NE(frame.icon, nullptr) << "the dialog shows the application's icon";
        const DialogWindowRequest& ok = Requests[1];
        EXPECT_EQ(ok.parent, Frame);
        EXPECT_EQ(ok.x, 194);
        EXPECT_EQ(ok.y, 11);
        EXPECT_EQ(ok.width, 75);
        EXPECT_EQ(ok.height, 23);
        EXPECT_STREQ(ok.title, "OK");
        ExpectOpenedAndClosed();
    }
}

// The mouse release at (74, 22) is on the last pixel inside the 75 by 23 button, so it still
// counts as a click.
TEST_F(DialogBoxTest, EnterSpaceAndAClickPressTheDefaultButton)
{
    const struct {
        const char* name;
        std::vector<std::function<void()>> actions;
    } cases[] = {
        {"Enter", {[] { UserDialogKey(Frame, VK_RETURN); }}},
        {"space", {[] { UserDialogKey(Frame, VK_SPACE); }}},
        {"a click",
         {[] { UserDialogExposed(Button); }, [] { UserDialogMouse(Button, true, 10, 10); },
          [] { UserDialogMouse(Button, false, 74, 22); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PendingEvents.assign(c.actions.begin(), c.actions.end());
        EXPECT_EQ(Run(), IDOK);
        // One press must give exactly one command, the same for key and mouse, with the button's
        // handle in lParam.
        EXPECT_EQ(Commands(), (std::vector<std::pair<WPARAM, LPARAM>> {
                                  {Command(IDOK, BN_CLICKED), (LPARAM)Button}}));
        ExpectOpenedAndClosed();
    }
    // After the loop DriverCalls still holds the last case, the click, so that case must stay last
    // in the table. The first "draw" answers the exposure, the next two the press and the release.
    EXPECT_EQ(DriverCalls, (std::vector<std::string> {"font MS Sans Serif 8", "show", "draw",
                                                      "draw pressed", "draw", "destroy",
                                                      "deleteFont"}))
        << "the click is drawn pressed, then released";
}

TEST_F(DialogBoxTest, EscapeTheCloseBoxAndAReleaseOffTheButtonLeaveItOpen)
{
    PendingEvents = {
        [] { UserDialogKey(Frame, VK_ESCAPE); },
        [] { UserDialogClose(Frame); },
        [] { UserDialogMouse(Button, true, 10, 10); },
        [] { UserDialogMouse(Button, false, 10, 23); },  // just below it
        [] { UserDialogMouse(Button, false, 10, 10); },  // no press before it
        [] { UserDialogKey(Frame, 'A'); },
        // Reports of windows not the dialog's are not its input.
        [] { UserDialogKey(Button, VK_RETURN); },
        [] { UserDialogClose(OWNER); },
        [] { UserDialogGone(OWNER); },
        [] { UserDialogKey(Frame, VK_RETURN); },
    };
    EXPECT_EQ(Run(), IDOK);
    // Two IDCANCEL commands come from Escape and the close box, and the last from Enter. The stray
    // releases, the letter key and the reports for other windows add none.
    EXPECT_EQ(Commands(), (std::vector<std::pair<WPARAM, LPARAM>> {
                              {Command(IDCANCEL, 0), 0},
                              {Command(IDCANCEL, 0), 0},
                              {Command(IDOK, BN_CLICKED), (LPARAM)Button},
                          }));
    // An empty queue shows that no earlier action ended the dialog before the final Enter.
    EXPECT_TRUE(PendingEvents.empty());
    ExpectOpenedAndClosed();
}

TEST_F(DialogBoxTest, EndDialogsResultIsWhatDialogBoxReturns)
{
    ResultOnOk = 1234;
    // Runs while the dialog is open: EndDialog must refuse another window's handle, and its 5 must
    // not replace the 1234 that follows.
    PendingEvents.push_back([] { EXPECT_FALSE(EndDialog(OWNER, 5)) << "not the dialog"; });
    PendingEvents.push_back([] { UserDialogKey(Frame, VK_RETURN); });
    EXPECT_EQ(Run(), 1234);
    ExpectOpenedAndClosed();
    EXPECT_FALSE(EndDialog(Frame, 5)) << "the dialog is over";

    // Ended before it was shown: it never is.
    SetUp();
    ResultOnInit = 42;
    // No events are queued, so if the dialog went on to wait for input, TestWait would report a
    // failure.
    EXPECT_EQ(Run(), 42);
    EXPECT_EQ(std::count(DriverCalls.begin(), DriverCalls.end(), "show"), 0);
    ExpectOpenedAndClosed();

    // Its window destroyed behind its back: nothing could end it otherwise.
    SetUp();
    PendingEvents.push_back([] { UserDialogGone(Frame); });
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wirlo: the dialog's window was destroyed by another program\n");
    EXPECT_EQ(Commands().size(), 0u);
    // Even with the window already gone, the procedure still hears WM_DESTROY and the driver is
    // still asked to destroy and to free the font.
    ExpectOpenedAndClosed();
}

// Each case fails one step later than the one before, except the last, and driverCalls lists what
// had been made and must be undone: a refused frame frees just the font, a refused button also
// destroys the frame.
TEST_F(DialogBoxTest, ADialogThatCannotBeShownSaysWhyInOneLine)
{
    // Lives outside the loop because a case hands its address to UseDriver; the SetUp after the
    // loop puts TEST_DRIVER back before this goes out of scope.
    const UserDriver empty = NULL_USER_DRIVER;
    const struct {
        const char* name;
        int templateName;
        std::function<void()> arrange;
        const char* line;
        std::vector<std::string> driverCalls;
    } cases[] = {
        {"a missing template", 999, [] {},
         "wirlo: no dialog template 999 among the module's resources\n", {}},
        {"no font", TEMPLATE, [] { RefuseFont = true; },
         "wirlo: no font for the dialog (\"MS Sans Serif\", 8 points)\n",
         {"font MS Sans Serif 8"}},
        {"no window", TEMPLATE, [] { RefuseFrame = true; },
         "wirlo: cannot create the dialog's window\n", {"font MS Sans Serif 8", "deleteFont"}},
        {"no button", TEMPLATE, [] { RefuseButton = true; },
         "wirlo: cannot create the dialog's button \"OK\"\n",
         {"font MS Sans Serif 8", "destroy", "deleteFont"}},
        {"a driver that does nothing", TEMPLATE, [&empty] { UseDriver(&empty); },
         "wirlo: no font for the dialog (\"MS Sans Serif\", 8 points)\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(nullptr, c.templateName), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        // Holds for the refused button too: the frame existed by then, yet neither WM_INITDIALOG
        // nor WM_DESTROY may reach the procedure.
        EXPECT_EQ(ProcHeard.size(), 0u) << "the procedure heard of a dialog never made";
        EXPECT_EQ(DriverCalls, c.driverCalls);
    }

    // Nothing of a failed dialog is left behind to stop the next.
    SetUp();
    PendingEvents.push_back([] { UserDialogKey(Frame, VK_RETURN); });
    EXPECT_EQ(Run(), IDOK);
}

} // namespace
