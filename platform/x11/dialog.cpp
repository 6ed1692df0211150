// Modal dialogs from the module's dialog templates: a top-level X window laid
// out in dialog units of the template's font, with push buttons drawn by Xft.
// The dialog runs its own event loop until its procedure calls EndDialog.

#include "platform/x11/dialog.h"

#include "platform/user/resources.h"
#include "platform/user/signals.h"
#include "platform/win32.h"
#include "platform/x11/atoms.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/window_names.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>

constexpr int POINTS_PER_INCH = 72;
constexpr int DEFAULT_DPI = 96;
constexpr WORD BN_CLICKED = 0;
static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct DialogButton {
    Window window;
    XftDraw* draw;
    int width, height;
    WORD id;
    bool isDefault, pressed;
    const char* text;
};

struct DialogColours {
    XftColor face, button, pressedButton, border, defaultBorder, text;
};

struct RunningDialog {
    Display* display;
    Window window;
    DLGPROC proc;
    XftFont* font;
    DialogColours colours;
    DialogButton buttons[DIALOG_MAX_ITEMS];
    int buttonCount;
    bool ended, viewable;
    INT_PTR result;
};

// One dialog at a time: the template is parsed into static storage.
static DialogTemplate Template;
static RunningDialog Dialog;
static bool DialogActive;

static int MulDiv(int number, int numerator, int denominator)
{
    long long product = (long long)number * numerator;
    long long half = denominator / 2;
    return (int)(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// The desktop's font resolution when it publishes one, as Windows uses the
// system's logical dpi.
static int FontDpi(Display* display)
{
    const char* value = XGetDefault(display, "Xft", "dpi");
    int dpi = value ? std::atoi(value) : 0;
    return dpi >= 48 && dpi <= 480 ? dpi : DEFAULT_DPI;
}

// Where the template's face is missing, fontconfig picks the nearest sans.
static XftFont* OpenDialogFont(Display* display, const DialogTemplate& t)
{
    int points = t.pointSize ? t.pointSize : 8;
    double pixels = MulDiv(points, FontDpi(display), POINTS_PER_INCH);
    const char* face = t.face[0] ? t.face : "MS Sans Serif";
    return XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString, face,
                       XFT_PIXEL_SIZE, XftTypeDouble, pixels, nullptr);
}

struct BaseUnits {
    int x, y;
};

// Horizontal base unit: the font's average letter width; vertical: its height.
static BaseUnits DialogBaseUnits(Display* display, XftFont* font)
{
    XGlyphInfo extents;
    XftTextExtentsUtf8(display, font, (const FcChar8*)ALPHABET, (int)std::strlen(ALPHABET),
                       &extents);
    return {(extents.xOff / 26 + 1) / 2, font->ascent + font->descent};
}

struct PixelRect {
    int x, y, width, height;
};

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

static void AllocColour(Display* display, const char* name, XftColor* colour)
{
    int screen = DefaultScreen(display);
    XftColorAllocName(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                      name, colour);
}

static void AllocColours(Display* display, DialogColours* c)
{
    AllocColour(display, "#F0F0F0", &c->face);
    AllocColour(display, "#E1E1E1", &c->button);
    AllocColour(display, "#CCE4F7", &c->pressedButton);
    AllocColour(display, "#ADADAD", &c->border);
    AllocColour(display, "#0078D7", &c->defaultBorder);
    AllocColour(display, "#000000", &c->text);
}

static void FreeColours(Display* display, DialogColours* c)
{
    int screen = DefaultScreen(display);
    XftColor* colours[] = {&c->face, &c->button, &c->pressedButton,
                           &c->border, &c->defaultBorder, &c->text};
    for (XftColor* colour : colours)
        XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                     colour);
}

static void DrawButton(const DialogButton& b)
{
    const DialogColours& c = Dialog.colours;
    int w = b.width, h = b.height;
    int border = b.isDefault ? 2 : 1;
    XftDrawRect(b.draw, b.isDefault ? &c.defaultBorder : &c.border, 0, 0, (unsigned)w,
                (unsigned)h);
    if (w > 2 * border && h > 2 * border)
        XftDrawRect(b.draw, b.pressed ? &c.pressedButton : &c.button, border, border,
                    (unsigned)(w - 2 * border), (unsigned)(h - 2 * border));
    XGlyphInfo extents;
    int length = (int)std::strlen(b.text);
    XftFont* font = Dialog.font;
    XftTextExtentsUtf8(Dialog.display, font, (const FcChar8*)b.text, length, &extents);
    int x = (w - extents.xOff) / 2 + (b.pressed ? 1 : 0);
    int y = (h - (font->ascent + font->descent)) / 2 + font->ascent + (b.pressed ? 1 : 0);
    XftDrawStringUtf8(b.draw, &c.text, font, x, y, (const FcChar8*)b.text, length);
}

static void SetWindowProperties(Display* display, Window window, const DialogTemplate& t,
                                PixelRect size, HWND owner)
{
    X11SetWindowNames(window, "#32770", t.title);
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_NAME), X11Atom(ATOM_UTF8_STRING), 8,
                    PropModeReplace, (const unsigned char*)t.title, (int)std::strlen(t.title));
    Atom dialogType = X11Atom(ATOM_NET_WM_WINDOW_TYPE_DIALOG);
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_WINDOW_TYPE), XA_ATOM, 32,
                    PropModeReplace, (const unsigned char*)&dialogType, 1);
    Atom deleteWindow = X11Atom(ATOM_WM_DELETE_WINDOW);
    XSetWMProtocols(display, window, &deleteWindow, 1);

    // Fixed size, like a dialog frame: the window manager offers no resizing.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PSize | PMinSize | PMaxSize;
    hints->x = size.x, hints->y = size.y;
    hints->width = hints->min_width = hints->max_width = size.width;
    hints->height = hints->min_height = hints->max_height = size.height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);

    XWMHints* wmHints = XAllocWMHints();
    wmHints->flags = InputHint | StateHint;
    wmHints->input = True;
    wmHints->initial_state = NormalState;
    XSetWMHints(display, window, wmHints);
    XFree(wmHints);

    XClassHint classHint = {(char*)"wirlo", (char*)"Wirlo"};
    XSetClassHint(display, window, &classHint);
    X11SetWindowIcon(window, LoadIcon(nullptr, MAKEINTRESOURCE(100)));
    if (owner)
        XSetTransientForHint(display, window, X11Window(owner));
}

// The template's origin counts from the owner's top-left corner; without an
// owner the dialog is centred on the screen.
static PixelRect PlaceDialog(Display* display, PixelRect r, HWND owner)
{
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen), child;
    int ownerX = 0, ownerY = 0;
    X11BeginTrap();
    bool translated = owner && XTranslateCoordinates(display, X11Window(owner), root, 0, 0,
                                                     &ownerX, &ownerY, &child);
    if (X11EndTrap() != 0 || !translated) {
        r.x = (DisplayWidth(display, screen) - r.width) / 2;
        r.y = (DisplayHeight(display, screen) - r.height) / 2;
        return r;
    }
    r.x += ownerX, r.y += ownerY;
    return r;
}

static void CreateButtons(Display* display, BaseUnits units, const DialogTemplate& t)
{
    int screen = DefaultScreen(display);
    Dialog.buttonCount = 0;
    for (int i = 0; i < t.itemCount; ++i) {
        const DialogItem& item = t.items[i];
        if (item.windowClass.text[0] || item.windowClass.ordinal != DIALOG_CLASS_BUTTON ||
            !(item.style & WS_VISIBLE))
            continue;
        PixelRect r = ToPixels(units, item.x, item.y, item.cx, item.cy);
        XSetWindowAttributes attributes = {};
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
        Window window = XCreateWindow(display, Dialog.window, r.x, r.y, (unsigned)r.width,
                                      (unsigned)r.height, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWEventMask, &attributes);
        DialogButton& b = Dialog.buttons[Dialog.buttonCount++];
        b.window = window;
        b.draw = XftDrawCreate(display, window, DefaultVisual(display, screen),
                               DefaultColormap(display, screen));
        b.width = r.width, b.height = r.height;
        b.id = item.id;
        b.isDefault = (item.style & 0xF) == BS_DEFPUSHBUTTON;
        b.pressed = false;
        b.text = item.title.text;
        XMapWindow(display, window);
    }
}

static bool CreateDialogWindow(const DialogTemplate& t, HWND owner)
{
    Display* display = X11Display();
    Dialog.display = display;
    Dialog.font = OpenDialogFont(display, t);
    if (!Dialog.font)
        return false;
    BaseUnits units = DialogBaseUnits(display, Dialog.font);
    PixelRect r = PlaceDialog(display, ToPixels(units, t.x, t.y, t.cx, t.cy), owner);
    AllocColours(display, &Dialog.colours);

    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = Dialog.colours.face.pixel;
    attributes.event_mask = KeyPressMask | StructureNotifyMask | ExposureMask;
    Dialog.window = XCreateWindow(display, RootWindow(display, screen), r.x, r.y,
                                  (unsigned)r.width, (unsigned)r.height, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                                  &attributes);
    SetWindowProperties(display, Dialog.window, t, r, owner);
    CreateButtons(display, units, t);
    return true;
}

static void DestroyDialogWindow()
{
    Display* display = Dialog.display;
    for (int i = 0; i < Dialog.buttonCount; ++i)
        XftDrawDestroy(Dialog.buttons[i].draw);
    X11BeginTrap();
    XDestroyWindow(display, Dialog.window);
    X11EndTrap();
    FreeColours(display, &Dialog.colours);
    XftFontClose(display, Dialog.font);
    XFlush(display);
}

static HWND DialogHandle()
{
    return (HWND)(uintptr_t)Dialog.window;
}

static void SendCommand(WORD id, WORD code, Window control)
{
    WPARAM wParam = (WPARAM)id | (WPARAM)code << 16;
    Dialog.proc(DialogHandle(), WM_COMMAND, wParam, (LPARAM)control);
}

// Enter presses the default push button; with none it stands for OK.
static void PressDefault()
{
    for (int i = 0; i < Dialog.buttonCount; ++i) {
        if (Dialog.buttons[i].isDefault) {
            SendCommand(Dialog.buttons[i].id, BN_CLICKED, Dialog.buttons[i].window);
            return;
        }
    }
    SendCommand(IDOK, BN_CLICKED, None);
}

static void OnKeyPress(XKeyEvent& event)
{
    KeySym key = XLookupKeysym(&event, 0);
    if (key == XK_Return || key == XK_KP_Enter || key == XK_space)
        PressDefault();
    else if (key == XK_Escape)
        SendCommand(IDCANCEL, 0, None);
}

static DialogButton* FindButton(Window window)
{
    for (int i = 0; i < Dialog.buttonCount; ++i)
        if (Dialog.buttons[i].window == window)
            return &Dialog.buttons[i];
    return nullptr;
}

static void OnButton(const XButtonEvent& event)
{
    DialogButton* b = FindButton(event.window);
    if (!b || event.button != Button1)
        return;
    if (event.type == ButtonPress) {
        b->pressed = true;
        DrawButton(*b);
        return;
    }
    // The press grabbed the pointer, so the release comes here wherever it is.
    bool inside = event.x >= 0 && event.y >= 0 && event.x < b->width && event.y < b->height;
    bool wasPressed = b->pressed;
    b->pressed = false;
    DrawButton(*b);
    if (wasPressed && inside)
        SendCommand(b->id, BN_CLICKED, b->window);
}

// Without a window manager nobody focuses the dialog; it takes the keyboard
// focus itself once it can be seen.
static void OnMapped()
{
    Dialog.viewable = true;
    X11BeginTrap();
    XSetInputFocus(Dialog.display, Dialog.window, RevertToParent, CurrentTime);
    X11EndTrap();
}

static void OnClientMessage(const XClientMessageEvent& event)
{
    if (X11IsCloseRequest(event))
        SendCommand(IDCANCEL, 0, None);  // the close box cancels, as Escape does
}

static void HandleDialogEvent(XEvent& event)
{
    switch (event.type) {
    case KeyPress:
        OnKeyPress(event.xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        OnButton(event.xbutton);
        break;
    case Expose:
        if (event.xexpose.count == 0)
            if (DialogButton* b = FindButton(event.xexpose.window))
                DrawButton(*b);
        break;
    case MapNotify:
        if (event.xmap.window == Dialog.window && !Dialog.viewable)
            OnMapped();
        break;
    case ClientMessage:
        OnClientMessage(event.xclient);
        break;
    case DestroyNotify:
        // Gone behind our back: nothing is left to end the dialog with.
        if (event.xdestroywindow.window == Dialog.window && !Dialog.ended)
            Dialog.ended = true, Dialog.result = -1;
        break;
    default:
        break;
    }
}

// A caught signal ends the dialog, so that its window and font are released
// before the process ends by that signal.
static void RunDialogLoop()
{
    Display* display = Dialog.display;
    struct pollfd wait[2] = {{ConnectionNumber(display), POLLIN, 0},
                             {SignalPipe(), POLLIN, 0}};
    while (!Dialog.ended) {
        if (CaughtSignal()) {
            Dialog.ended = true;
            Dialog.result = IDCANCEL;
            break;
        }
        if (XPending(display) == 0) {
            // Sleeps until the server sends something; a lost connection
            // wakes it and ends the process in Xlib's I/O error handler.
            poll(wait, wait[1].fd >= 0 ? 2 : 1, -1);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        HandleDialogEvent(event);
    }
}

static bool LoadDialogTemplate(LPCSTR name)
{
    ByteSpan data;
    return (UINT_PTR)name <= 0xFFFF && name &&
           FindResourceData(ModuleResources(), RES_TYPE_DIALOG, (uint16_t)(UINT_PTR)name, &data) &&
           ParseDialogTemplate(data, &Template);
}

INT_PTR X11DialogBox(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    if (DialogActive || !proc || !LoadDialogTemplate(templateName))
        return -1;
    if (owner && !IsWindow(owner))
        owner = nullptr;
    Dialog = RunningDialog{};
    Dialog.proc = proc;
    if (!CreateDialogWindow(Template, owner))
        return -1;
    DialogActive = true;
    Window focus = Dialog.buttonCount ? Dialog.buttons[0].window : None;
    proc(DialogHandle(), WM_INITDIALOG, (WPARAM)focus, 0);
    if (!Dialog.ended) {
        XMapRaised(Dialog.display, Dialog.window);
        RunDialogLoop();
    }
    proc(DialogHandle(), WM_DESTROY, 0, 0);
    DestroyDialogWindow();
    DialogActive = false;
    return Dialog.result;
}

BOOL X11EndDialog(HWND dialog, INT_PTR result)
{
    if (!DialogActive || X11Window(dialog) != Dialog.window)
        return FALSE;
    Dialog.ended = true;
    Dialog.result = result;
    return TRUE;
}
