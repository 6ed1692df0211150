/*
 * Runs one modal dialog at a time on top of the window driver. DialogBox parses the template into
 * static storage, creates font, window and push buttons, sends WM_INITDIALOG and then handles
 * driver events until Dialog.ended is set. The UserDialog functions turn keys, clicks and the
 * close box into WM_COMMAND calls, and ignore windows that are not part of the running dialog. The
 * dialog procedure answers through EndDialog, which only records the result; windows and font are
 * released after the loop.
 */
#include "platform/user/dialog_box.h"

#include "platform/report.h"
#include "platform/scrnsave_ids.h"
#include "platform/user/resources.h"
#include "platform/user/signals.h"
#include "platform/user/user_driver.h"
#include "platform/user/window.h"

#include <cstdio>

constexpr int POINTS_DEFAULT = 8;
constexpr const char* FACE_DEFAULT = "MS Sans Serif";
// Every item of a template may be a button, and the driver keeps so many.
static_assert(DIALOG_MAX_ITEMS <= DIALOG_MAX_BUTTONS, "a dialog's buttons outnumber the driver's");
static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct DialogControl {
    HWND hwnd;
    // In pixels; UserDialogMouse tests a release against them.
    int width, height;
    WORD id;
    bool isDefault, pressed;
    const char* text;  // in Template
};

struct RunningDialog {
    HWND hwnd;
    DLGPROC proc;
    HFONT font;
    DialogControl controls[DIALOG_MAX_ITEMS];
    int controlCount;
    // Once set, keys, clicks and exposures are ignored, though the windows exist until
    // DestroyDialog.
    bool ended;
    INT_PTR result;
};

// One dialog at a time: the template is parsed into static storage.
static DialogTemplate Template;
static RunningDialog Dialog;
// True from the end of a successful CreateDialog until DestroyDialog has run; outside that span
// input is dropped and EndDialog returns FALSE.
static bool DialogActive;

struct BaseUnits {
    int x, y;
};

struct PixelRect {
    int x, y, width, height;
};

// Template units are quarters of the horizontal base unit and eighths of the vertical one, and
// MulDiv rounds to nearest. With base units 6 and 13, a 50 by 14 button becomes 75 by 23 pixels.
static PixelRect ToPixels(BaseUnits units, int x, int y, int cx, int cy)
{
    PixelRect r = {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
                   MulDiv(cy, units.y, 8)};
    if (r.width < 1)
        r.width = 1;
    if (r.height < 1)
        r.height = 1;
    return r;
}

// Horizontal base unit: the font's average letter width; vertical: its height.
static bool DialogBaseUnits(HFONT font, BaseUnits* units)
{
    // The alphabet has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it: 290 pixels give 11, then 6.
    SIZE size;
    if (!Driver().getTextExtent(font, ALPHABET, &size) || size.cy <= 0)
        return false;
    *units = {((int)size.cx / 26 + 1) / 2, (int)size.cy};
    return true;
}

static void TemplateName(LPCSTR name, char* text, size_t size)
{
    // A value up to 0xFFFF is a resource number carried in the pointer and must not be read as a
    // string.
    if ((UINT_PTR)name <= 0xFFFF)
        std::snprintf(text, size, "%u", (unsigned)(UINT_PTR)name);
    else
        std::snprintf(text, size, "\"%s\"", name);
}

static bool LoadDialogTemplate(LPCSTR name)
{
    char text[80];
    TemplateName(name, text, sizeof text);
    ByteSpan data;
    // Templates are found by number only; a null or textual name is reported as absent.
    if (!name || (UINT_PTR)name > 0xFFFF ||
        !UserFindResourceData(UserModuleResources(), RES_TYPE_DIALOG, (uint16_t)(UINT_PTR)name,
                              &data)) {
        ReportLine("no dialog template %s among the module's resources", text);
        return false;
    }
    // This overwrites the texts that a running dialog's buttons point to, so DialogBox turns a
    // second dialog away before coming here.
    if (!UserParseDialogTemplate(data, &Template)) {
        ReportLine("dialog template %s is damaged or of a kind not read here", text);
        return false;
    }
    return true;
}

// The template's origin counts from the owner's top-left corner; without an
// owner the dialog is centred on the screen.
static PixelRect PlaceDialog(PixelRect r, HWND owner)
{
    POINT origin = {0, 0};
    // An owner whose position the driver cannot give counts as no owner.
    if (!owner || !Driver().clientToScreen(owner, &origin)) {
        r.x = (GetSystemMetrics(SM_CXSCREEN) - r.width) / 2;
        r.y = (GetSystemMetrics(SM_CYSCREEN) - r.height) / 2;
        return r;
    }
    r.x += origin.x, r.y += origin.y;
    return r;
}

static bool IsPushButton(const DialogItem& item)
{
    // A class given by name has a non-empty text, so only the predefined button class matches.
    return !item.windowClass.text[0] && item.windowClass.ordinal == DIALOG_CLASS_BUTTON &&
           (item.style & WS_VISIBLE);
}

// Other items get no window. A failure leaves the buttons made so far to the caller's cleanup.
static bool CreateControls(BaseUnits units)
{
    Dialog.controlCount = 0;
    for (int i = 0; i < Template.itemCount; ++i) {
        const DialogItem& item = Template.items[i];
        if (!IsPushButton(item))
            continue;
        PixelRect r = ToPixels(units, item.x, item.y, item.cx, item.cy);
        DialogWindowRequest request = {Dialog.hwnd, nullptr, r.x, r.y, r.width, r.height,
                                       item.title.text, nullptr};
        HWND hwnd = Driver().createDialogWindow(request);
        if (!hwnd) {
            ReportLine("cannot create the dialog's button \"%s\"", item.title.text);
            return false;
        }
        // The low four style bits hold the kind of button; text points into Template and is not
        // copied.
        DialogControl& c = Dialog.controls[Dialog.controlCount++];
        c = {hwnd, r.width, r.height, item.id, (item.style & 0xF) == BS_DEFPUSHBUTTON, false,
             item.title.text};
    }
    return true;
}

// Also serves a half-built dialog: null handles are skipped, and clearing them makes a second call
// do nothing.
static void DestroyDialog()
{
    if (Dialog.hwnd)
        Driver().destroyDialogWindow(Dialog.hwnd);
    if (Dialog.font)
        Driver().deleteDialogFont(Dialog.font);
    Dialog.hwnd = nullptr;
    Dialog.font = nullptr;
}

// The font comes first because its base units size the window and every button. Each failure is
// reported and undone before returning, so DialogBox only has to return -1.
static bool CreateDialog(HWND owner)
{
    const char* face = Template.face[0] ? Template.face : FACE_DEFAULT;
    int points = Template.pointSize ? Template.pointSize : POINTS_DEFAULT;
    Dialog.font = Driver().createDialogFont(face, points);
    BaseUnits units;
    if (!Dialog.font || !DialogBaseUnits(Dialog.font, &units)) {
        ReportLine("no font for the dialog (\"%s\", %d points)", face, points);
        DestroyDialog();
        return false;
    }
    PixelRect r =
        PlaceDialog(ToPixels(units, Template.x, Template.y, Template.cx, Template.cy), owner);
    DialogWindowRequest request = {nullptr,  owner, r.x, r.y, r.width, r.height, Template.title,
                                   LoadIcon(nullptr, MAKEINTRESOURCE(ID_APP))};
    Dialog.hwnd = Driver().createDialogWindow(request);
    if (!Dialog.hwnd) {
        ReportLine("cannot create the dialog's window");
        DestroyDialog();
        return false;
    }
    if (!CreateControls(units)) {
        DestroyDialog();
        return false;
    }
    return true;
}

static void DrawControl(const DialogControl& c)
{
    Driver().drawDialogButton(c.hwnd, Dialog.font, c.text, c.isDefault, c.pressed);
}

// The id fills the low word of wParam and the code the high word. The procedure may end the dialog
// inside this call, so callers do nothing with Dialog afterwards.
static void SendCommand(WORD id, WORD code, HWND control)
{
    WPARAM wParam = (WPARAM)id | (WPARAM)code << 16;
    Dialog.proc(Dialog.hwnd, WM_COMMAND, wParam, (LPARAM)control);
}

// Enter presses the default push button; with none it stands for OK.
static void PressDefault()
{
    for (int i = 0; i < Dialog.controlCount; ++i) {
        if (Dialog.controls[i].isDefault) {
            SendCommand(Dialog.controls[i].id, BN_CLICKED, Dialog.controls[i].hwnd);
            return;
        }
    }
    SendCommand(IDOK, BN_CLICKED, nullptr);
}

// The null test matters because Dialog.hwnd may itself be null.
static bool Running(HWND dialog)
{
    return DialogActive && !Dialog.ended && dialog && dialog == Dialog.hwnd;
}

static DialogControl* FindControl(HWND hwnd)
{
    if (!DialogActive || Dialog.ended || !hwnd)
        return nullptr;
    for (int i = 0; i < Dialog.controlCount; ++i)
        if (Dialog.controls[i].hwnd == hwnd)
            return &Dialog.controls[i];
    return nullptr;
}

void UserDialogKey(HWND dialog, int virtualKey)
{
    if (!Running(dialog))
        return;
    // No focus among the buttons is tracked, so Space presses the default one as Enter does.
    if (virtualKey == VK_RETURN || virtualKey == VK_SPACE)
        PressDefault();
    else if (virtualKey == VK_ESCAPE)
        SendCommand(IDCANCEL, 0, nullptr);
}

void UserDialogMouse(HWND button, bool down, int x, int y)
{
    DialogControl* c = FindControl(button);
    if (!c)
        return;
    if (down) {
        c->pressed = true;
        DrawControl(*c);
        return;
    }
    // Coordinates count from the button's top-left corner, far edges excluded: at width 75, x 74
    // is inside and 75 is not.
    bool inside = x >= 0 && y >= 0 && x < c->width && y < c->height;
    // Kept before the flag is cleared: a click needs both press and release on this button. The
    // redraw comes before the command, which may end the dialog.
    bool wasPressed = c->pressed;
    c->pressed = false;
    DrawControl(*c);
    if (wasPressed && inside)
        SendCommand(c->id, BN_CLICKED, c->hwnd);
}

void UserDialogExposed(HWND button)
{
    if (DialogControl* c = FindControl(button))
        DrawControl(*c);
}

void UserDialogClose(HWND dialog)
{
    if (Running(dialog))
        SendCommand(IDCANCEL, 0, nullptr);  // the close box cancels, as Escape does
}

void UserDialogGone(HWND dialog)
{
    // Nothing is left to end the dialog with.
    if (!Running(dialog))
        return;
    ReportLine("the dialog's window was destroyed by another program");
    // The loop stops at its next test and DialogBox returns -1, the same value as for a dialog
    // that could not start.
    Dialog.ended = true, Dialog.result = -1;
}

// A caught signal ends the dialog, so that its window and font are released
// before the process ends by that signal.
static void RunDialogLoop()
{
    while (!Dialog.ended) {
        if (UserCaughtSignal()) {
            Dialog.ended = true;
            Dialog.result = IDCANCEL;
            break;
        }
        // Waits only when processEvents returns false; after either call the loop tests for an end
        // and a signal again.
        if (!Driver().processEvents())
            Driver().waitForEvents(-1, UserSignalPipe());
    }
}

// Blocks until the dialog ends and returns the recorded result, or -1 where it could not be run.
INT_PTR DialogBox(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    if (DialogActive) {
        ReportLine("a dialog is already running");
        return -1;
    }
    if (!proc) {
        ReportLine("a dialog needs a dialog procedure");
        return -1;
    }
    if (!LoadDialogTemplate(templateName))
        return -1;
    // A stale owner is dropped rather than refused, which centres the dialog on the screen.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    Dialog = RunningDialog{};
    Dialog.proc = proc;
    if (!CreateDialog(owner))
        return -1;
    // Must precede WM_INITDIALOG, or an EndDialog call from the procedure's initialisation would
    // be refused.
    DialogActive = true;
    HWND focus = Dialog.controlCount ? Dialog.controls[0].hwnd : nullptr;
    proc(Dialog.hwnd, WM_INITDIALOG, (WPARAM)focus, 0);
    // A dialog ended during WM_INITDIALOG is never shown.
    if (!Dialog.ended) {
        Driver().showDialogWindow(Dialog.hwnd);
        RunDialogLoop();
    }
    // Sent while DialogActive is still set, so an EndDialog call made here still changes the
    // result returned below.
    proc(Dialog.hwnd, WM_DESTROY, 0, 0);
    DestroyDialog();
    DialogActive = false;
    return Dialog.result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    if (!DialogActive || !dialog || dialog != Dialog.hwnd)
        return FALSE;
    // Nothing is destroyed here, since the call may come from inside an input handler. If called
    // twice, the later result stands.
    Dialog.ended = true;
    Dialog.result = result;
    return TRUE;
}
