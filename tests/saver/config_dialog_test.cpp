// Configure mode end to end: build/wirlo on a private Xvfb, driven through
// XTest as a user would, its dialog measured and read back from the server.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/user/resources.h"
#include "tests/saver/dialog_units.h"
#include "tests/support/x_fixture.h"
#include "tests/support/x_tree.h"

constexpr int TIMEOUT_MS = 30000;

struct Rect {
    int x, y, width, height;
};

// The position is relative to the parent window, so the OK button's is measured from the dialog's
// corner. A failed query gives a box of zeros.
static Rect Geometry(Display* display, Window window)
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth))
        return {0, 0, 0, 0};
    return {x, y, (int)width, (int)height};
}

// Reads the first atom of the property, or None if it is absent or of another type. Xlib hands
// back 32-bit items as longs, whatever their size on the wire, which is why the data can be read
// as an Atom.
static Atom AtomProperty(Display* display, Window window, const char* name)
{
    Atom type, value = None;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
        value = *(Atom*)data;
    if (data)
        XFree(data);
    return value;
}

// IsViewable asks more than that the window itself is mapped: its ancestors must be mapped too.
static bool IsMapped(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

static bool HasFocus(Display* display, Window window)
{
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    return focus == window;
}

static Window ReadTransientFor(Display* display, Window window)
{
    Window owner = None;
    if (!XGetTransientForHint(display, window, &owner))
        return None;
    return owner;
}

// Runs one configure process at a time. Open sets pid, dialog and idleFace, which the input and
// check helpers then rely on; ExpectExit ends the round, after which a test may call Open again.
class ConfigureDialog : public XSessionTest {
protected:
    pid_t pid = 0;
    Window dialog = None;
    // The unpressed button's face colour, sampled by Open. A press is recognised by the face
    // leaving this colour, a release by its coming back.
    uint32_t idleFace = 0;

    void SetUp() override { ASSERT_TRUE(XSession::Open(1024, 768)); }

    // Starts wirlo with these arguments (its standard error into errorFile,
    // if one is named) and waits for its dialog to be on the screen with the
    // keyboard focus and its button drawn, ready for input.
    void Open(const std::vector<std::string>& args, const std::string& errorFile = "")
    {
        std::vector<std::string> launcher;
        // The shell gets "sh" as $0 and the file as $1, shifts the file away and runs the
        // remaining words. Because of exec the program takes the shell's place and keeps its pid,
        // so the exit status waited for is its own.
        if (!errorFile.empty())
            launcher = {"/bin/sh", "-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", errorFile};
        pid = StartSaver(args, {}, launcher);
        // The focus is part of the condition because XTest keys go to whichever window has it: a
        // key sent earlier would miss the dialog.
        ASSERT_TRUE(WaitFor(
            [&] {
                dialog = FindWindowByName(display, "Wirlo");
                return dialog && IsMapped(display, dialog) && HasFocus(display, dialog);
            },
            TIMEOUT_MS))
            << "no focused dialog \"Wirlo\"";
        ASSERT_NE(OkButton(), None) << "one child: the OK button";
        ASSERT_TRUE(WaitFor([&] { return ButtonDrawn(&idleFace); }, TIMEOUT_MS));
    }

    // Looked up afresh at each call. Any number of children other than one gives None, so the
    // callers never pick a button by guesswork.
    Window OkButton()
    {
        std::vector<Window> children = Children(display, dialog);
        return children.size() == 1 ? children[0] : None;
    }

    // A pixel of the button's face near its top edge, clear of the label and
    // inside the border; 0xFFFFFFFF if it cannot be read.
    uint32_t FacePixel(uint32_t* border = nullptr)
    {
        // The size check keeps the sample at (4, 3) within the picture. On failure border is left
        // as the caller set it.
        Picture ok;
        if (!ReadWindow(display, OkButton(), &ok) || ok.width < 8 || ok.height < 8)
            return 0xFFFFFFFFu;
        if (border)
            *border = ok.At(0, 0);
        return ok.At(4, 3);
    }

    // Drawn: the face shows, and differs from both the border drawn before it
    // and the dialog's own background that shows through until then.
    bool ButtonDrawn(uint32_t* face)
    {
        Picture background;
        uint32_t border = 0;
        *face = FacePixel(&border);
        // The face is stored even when the answer is no, so after a polling wait the caller holds
        // the sample of the last try, the one that passed.
        return ReadWindow(display, dialog, &background) && *face != 0xFFFFFFFFu &&
               *face != border && *face != background.At(1, 1);
    }

    // The offsets count from the button's centre, in root coordinates: (0, 0) is on the button,
    // (0, 200) is 200 pixels below its centre.
    void PointAtOk(int dx = 0, int dy = 0)
    {
        Window child;
        int x, y;
        Rect ok = Geometry(display, OkButton());
        XTranslateCoordinates(display, OkButton(), DefaultRootWindow(display), ok.width / 2,
                              ok.height / 2, &x, &y, &child);
        MovePointer(display, x + dx, y + dy);
    }

    // The dialog reads its events in order: once the button shows the press,
    // everything sent before it has been handled and had its effect.
    void HoldOkDownAndWaitForIt()
    {
        // The pointer has to be over the button before the press, as X delivers a press to the
        // window under the pointer. The mouse button stays down on return, and the caller must
        // release it.
        PointAtOk();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        ASSERT_TRUE(WaitFor(
            [&] {
                // A failed read also differs from idleFace, so it is ruled out by name; otherwise
                // an unreadable button would pass for a pressed one.
                uint32_t face = FacePixel();
                return face != idleFace && face != 0xFFFFFFFFu;
            },
            TIMEOUT_MS))
            << "the button never showed the press";
    }

    void ReleaseOffOkAndWaitForIt()
    {
        PointAtOk(0, 200);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        ASSERT_TRUE(WaitFor([&] { return FacePixel() == idleFace; }, TIMEOUT_MS))
            << "the button never showed the release";
    }

    // Releases wherever the pointer was last put, so whether this makes a click depends on the
    // PointAtOk call before it.
    void ReleaseButton()
    {
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

    // Looks once, without waiting, so it proves something only after a helper has shown that the
    // dialog handled the earlier input.
    void ExpectStillOpen(const char* after)
    {
        EXPECT_FALSE(WaitExit(pid, 0).finished) << "the dialog ended after " << after;
        EXPECT_EQ(FindWindowByName(display, "Wirlo"), dialog) << after;
    }

    // The pid is cleared only after the process has ended; if the wait runs out, it still names
    // the running process.
    void ExpectExit(int code, const char* after)
    {
        ExitResult result = WaitExit(pid, TIMEOUT_MS);
        ASSERT_TRUE(result.finished) << "still running after " << after;
        EXPECT_FALSE(result.signalled) << after;
        EXPECT_EQ(result.code, code) << after;
        pid = 0;
    }
};

TEST_F(ConfigureDialog, LaidOutFromTheTemplateInTheFontsUnits)
{
    // The template as the build compiled it from wirlo.rc.
    ByteSpan data;
    ASSERT_TRUE(UserFindResourceData(UserModuleResources(), RES_TYPE_DIALOG, 2003, &data));
    DialogTemplate t;
    ASSERT_TRUE(UserParseDialogTemplate(data, &t));
    ASSERT_EQ(t.itemCount, 1);
    const DialogItem& ok = t.items[0];

    Open({});
    // Dialog units scale with the font, so the expected pixels are worked out on this display
    // instead of being written down as constants.
    PixelBox expected = DialogUnitsToPixels(display, t.x, t.y, t.cx, t.cy);
    Rect window = Geometry(display, dialog);
    EXPECT_EQ(window.width, expected.width);
    EXPECT_EQ(window.height, expected.height);

    Rect button = Geometry(display, OkButton());
    PixelBox expectedButton = DialogUnitsToPixels(display, ok.x, ok.y, ok.cx, ok.cy);
    EXPECT_EQ(button.x, expectedButton.x);
    EXPECT_EQ(button.y, expectedButton.y);
    EXPECT_EQ(button.width, expectedButton.width);
    EXPECT_EQ(button.height, expectedButton.height);
    EXPECT_TRUE(IsMapped(display, OkButton()));

    EXPECT_EQ(AtomProperty(display, dialog, "_NET_WM_WINDOW_TYPE"),
              XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False));
    XSizeHints hints;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(display, dialog, &hints, &supplied));
    // Equal minimum and maximum sizes tell a window manager that the dialog cannot be resized.
    EXPECT_EQ(hints.min_width, window.width);
    EXPECT_EQ(hints.max_width, window.width);
    EXPECT_EQ(hints.min_height, window.height);
    EXPECT_EQ(hints.max_height, window.height);
    EXPECT_EQ(ReadTransientFor(display, dialog), (Window)None) << "no owner was named";

    // The label is drawn too: the button shows more than face and border.
    EXPECT_TRUE(WaitFor(
        [&] {
            Picture ok;
            std::set<uint32_t> colours;
            if (ReadWindow(display, OkButton(), &ok))
                colours.insert(ok.pixels.begin(), ok.pixels.end());
            return colours.size() > 2;
        },
        TIMEOUT_MS));

    PressKey(display, "Return");
    ExpectExit(1, "Return");
}

TEST_F(ConfigureDialog, OkAndTheDefaultKeysEndItWithOne)
{
    // The spellings of the configure switch, and no argument at all, must lead to the same dialog;
    // the ways of pressing OK are spread over them.
    struct Case {
        const char* how;
        std::vector<std::string> args;
    } cases[] = {
        {"Return", {"/c"}},
        {"KP_Enter", {"-C"}},
        {"space", {"c"}},
        {"click", {}},
        {"Return", {"/c:4000000"}},  // no such window: the dialog all the same
        {"click", {"/c:junk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " with " + (c.args.empty() ? "" : c.args[0]));
        Open(c.args);
        if (std::string(c.how) == "click") {
            PointAtOk();
            ClickButton(display, 1);
        } else {
            PressKey(display, c.how);
        }
        ExpectExit(1, c.how);
        // Open finds the dialog by its name, so the old window must be gone first, or the next
        // round could take it for its own.
        ASSERT_TRUE(WaitFor([&] { return FindWindowByName(display, "Wirlo") == None; },
                            TIMEOUT_MS));
    }
}

TEST_F(ConfigureDialog, EscapeCloseBoxAndDraggingOffOkLeaveItOpen)
{
    Open({"/c"});
    PressKey(display, "Escape");
    HoldOkDownAndWaitForIt();
    ExpectStillOpen("Escape");

    // Released away from the button, the press is no click.
    ReleaseOffOkAndWaitForIt();
    // Sent ahead of the next press on the same connection, so a press that shows on the button
    // means the close request has already been dealt with.
    SendCloseRequest(display, dialog);
    HoldOkDownAndWaitForIt();
    ExpectStillOpen("a press released off OK and a close request");

    ReleaseButton();  // on OK again: a click
    ExpectExit(1, "the click that followed");
}

TEST_F(ConfigureDialog, OwnedByTheNamedWindowOrElseTheFocusedOne)
{
    Window host = CreateHostWindow(display, 100, 100, 300, 200);
    // The window id goes on the command line in decimal.
    Open({"/c:" + std::to_string(host)});
    EXPECT_EQ(ReadTransientFor(display, dialog), host);
    PressKey(display, "Return");
    ExpectExit(1, "Return");

    Window focused = CreateHostWindow(display, 500, 300, 200, 200);
    // The focus must be in place before the process starts, as the dialog takes the focus itself
    // once it is up. XSync makes sure the server has carried out the change.
    XSetInputFocus(display, focused, RevertToParent, CurrentTime);
    XSync(display, False);
    // An id this far above the one just allocated names no window here, so the owner has to come
    // from the focus instead.
    Open({"/c:" + std::to_string(host + 1000000)});
    EXPECT_EQ(ReadTransientFor(display, dialog), focused);
    PressKey(display, "Return");
    ExpectExit(1, "Return");
}

TEST_F(ConfigureDialog, DestroyedByAnotherProgramItEndsWithOneLine)
{
    char errorFile[] = "/tmp/wirlo-dialog-XXXXXX";
    int fd = mkstemp(errorFile);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed: the shell opens the file again by that name.
    close(fd);
    Open({"/c"}, errorFile);
    XDestroyWindow(display, dialog);
    XSync(display, False);
    // The status must be distinct from the 1 that OK gives, so a caller can tell a lost dialog
    // from an accepted one.
    ExpectExit(255, "its window was destroyed");
    std::ifstream error(errorFile);
    std::string text((std::istreambuf_iterator<char>(error)), std::istreambuf_iterator<char>());
    unlink(errorFile);
    // The whole file is compared, so a further line, such as a report of an X error about the lost
    // window, fails the test as well.
    EXPECT_EQ(text, "wirlo: the dialog's window was destroyed by another program\n");
}
