// A dialog's native windows: a top-level X window with the look of a dialog
// frame, push buttons on it drawn by Xft, and their input turned into the
// portable dialog manager's reports (platform/user/dialog_box.h).

#include "platform/x11/dialog.h"

#include "platform/user/dialog_box.h"
#include "platform/x11/atoms.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/window_icon.h"
#include "platform/x11/window_names.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <cstring>

constexpr int POINTS_PER_INCH = 72;
constexpr int DEFAULT_DPI = 96;

// The size is recorded from the creation request and later used for drawing without asking the
// server, so a button must keep the size it was made with.
struct DialogButton {
    Window window;
    XftDraw* draw;
    int width, height;
};

// Allocated anew for each frame in CreateFrame and released with FreeColours, either when the
// dialog is destroyed or when its frame could not be made.
struct DialogColours {
    XftColor face, button, pressedButton, border, defaultBorder, text;
};

// The one dialog's windows, as made here.
struct DialogWindows {
    // None, the zero value, means there is no dialog: events are then declined and buttons
    // refused.
    Window frame;
    // Set at the first MapNotify, so that the focus is taken once and not again when the window is
    // mapped a second time.
    bool viewable;
    DialogColours colours;
    DialogButton buttons[DIALOG_MAX_BUTTONS];
    int buttonCount;
};

static DialogWindows Dialog;

// The desktop's font resolution when it publishes one, as Windows uses the
// system's logical dpi.
static int FontDpi(Display* display)
{
    const char* value = XGetDefault(display, "Xft", "dpi");
    int dpi = value ? std::atoi(value) : 0;
    // A missing resource gives 0 and so does text that is no number; both fall outside the range
    // and end as 96.
    return dpi >= 48 && dpi <= 480 ? dpi : DEFAULT_DPI;
}

// Where the face is missing, fontconfig picks the nearest sans.
HFONT X11CreateDialogFont(const char* face, int points)
{
    Display* display = X11Display();
    // For example, 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels. Asking for the font by pixel
    // size lets the resolution chosen here decide.
    double pixels = MulDiv(points, FontDpi(display), POINTS_PER_INCH);
    return (HFONT)XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString, face,
                              XFT_PIXEL_SIZE, XftTypeDouble, pixels, nullptr);
}

void X11DeleteDialogFont(HFONT font)
{
    XftFontClose(X11Display(), (XftFont*)font);
    XFlush(X11Display());
}

// The width is the text's advance, not the extent of its ink, and the height comes from the font
// alone, so every text in one font measures equally high.
BOOL X11GetTextExtent(HFONT font, const char* text, SIZE* size)
{
    XftFont* xft = (XftFont*)font;
    XGlyphInfo extents;
    XftTextExtentsUtf8(X11Display(), xft, (const FcChar8*)text, (int)std::strlen(text), &extents);
    *size = {extents.xOff, xft->ascent + xft->descent};
    return TRUE;
}

static void AllocColour(Display* display, const char* name, XftColor* colour)
{
    int screen = DefaultScreen(display);
    // Visual and colormap must be the ones given to XftDrawCreate and to XftColorFree, or the
    // pixel values would not fit the windows they are drawn in.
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
    // A colour added to DialogColours has to be added here as well as in AllocColours, or it stays
    // allocated after the dialog.
    XftColor* colours[] = {&c->face, &c->button, &c->pressedButton,
                           &c->border, &c->defaultBorder, &c->text};
    for (XftColor* colour : colours)
        XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen),
                     colour);
}

static DialogButton* FindButton(Window window)
{
    for (int i = 0; i < Dialog.buttonCount; ++i)
        if (Dialog.buttons[i].window == window)
            return &Dialog.buttons[i];
    return nullptr;
}

// Paints the whole button from back to front: a full rectangle in the border colour, the face
// inset over it, then the text. The button windows have no background of their own, so nothing
// else fills them.
void X11DrawDialogButton(HWND button, HFONT font, const char* text, bool isDefault, bool pressed)
{
    const DialogButton* b = FindButton(X11Window(button));
    if (!b)
        return;
    const DialogColours& c = Dialog.colours;
    int w = b->width, h = b->height;
    int border = isDefault ? 2 : 1;
    XftDrawRect(b->draw, isDefault ? &c.defaultBorder : &c.border, 0, 0, (unsigned)w,
                (unsigned)h);
    // A button no larger than its borders gets no face: with a width of 3 and a border of 2 the
    // difference would be -1, which as unsigned is a huge width.
    if (w > 2 * border && h > 2 * border)
        XftDrawRect(b->draw, pressed ? &c.pressedButton : &c.button, border, border,
                    (unsigned)(w - 2 * border), (unsigned)(h - 2 * border));
    XGlyphInfo extents;
    int length = (int)std::strlen(text);
    XftFont* xft = (XftFont*)font;
    XftTextExtentsUtf8(X11Display(), xft, (const FcChar8*)text, length, &extents);
    // Centred, and moved one pixel right and down while pressed: a text 31 wide in a button 75
    // wide starts at 22, or at 23 when pressed.
    int x = (w - extents.xOff) / 2 + (pressed ? 1 : 0);
    // Xft places text by its baseline, hence the added ascent: with height 23, ascent 11 and
    // descent 3, the baseline is 4 + 11 = 15.
    int y = (h - (xft->ascent + xft->descent)) / 2 + xft->ascent + (pressed ? 1 : 0);
    XftDrawStringUtf8(b->draw, &c.text, xft, x, y, (const FcChar8*)text, length);
}

// Called between creating the frame and mapping it, so that a window manager finds the properties
// in place when it first handles the window.
static void SetFrameProperties(Display* display, Window window, const DialogWindowRequest& r)
{
    X11SetWindowNames(window, "#32770", r.title);
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_NAME), X11Atom(ATOM_UTF8_STRING), 8,
                    PropModeReplace, (const unsigned char*)r.title, (int)std::strlen(r.title));
    Atom dialogType = X11Atom(ATOM_NET_WM_WINDOW_TYPE_DIALOG);
    XChangeProperty(display, window, X11Atom(ATOM_NET_WM_WINDOW_TYPE), XA_ATOM, 32,
                    PropModeReplace, (const unsigned char*)&dialogType, 1);
    // With this protocol announced, the close box sends a ClientMessage, which OnFrameEvent turns
    // into UserDialogClose; without it a window manager may cut the client's connection instead.
    Atom deleteWindow = X11Atom(ATOM_WM_DELETE_WINDOW);
    XSetWMProtocols(display, window, &deleteWindow, 1);

    // Fixed size, like a dialog frame: the window manager offers no resizing.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PSize | PMinSize | PMaxSize;
    hints->x = r.x, hints->y = r.y;
    hints->width = hints->min_width = hints->max_width = r.width;
    hints->height = hints->min_height = hints->max_height = r.height;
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
    X11SetWindowIcon(window, r.icon);
    if (r.owner)
        XSetTransientForHint(display, window, X11Window(r.owner));
}

// Made inside a trap: the server may refuse (a size it cannot hold, no
// memory), and the window is then none.
static Window CreateTrapped(Display* display, Window parent, const DialogWindowRequest& r,
                            unsigned long mask, XSetWindowAttributes* attributes)
{
    // XCreateWindow returns an id without waiting for the server, so the id says nothing about
    // success; a refusal shows only once X11EndTrap has synchronised.
    X11BeginTrap();
    Window window = XCreateWindow(display, parent, r.x, r.y, (unsigned)r.width,
                                  (unsigned)r.height, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, mask, attributes);
    if (X11EndTrap() != 0)
        return None;
    return window;
}

static HWND CreateFrame(Display* display, const DialogWindowRequest& r)
{
    // There is room for one dialog: the record is overwritten, so an earlier dialog must have gone
    // through X11DestroyDialogWindow first.
    Dialog = DialogWindows{};
    // The colours come before the window because the face's pixel is its background.
    AllocColours(display, &Dialog.colours);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = Dialog.colours.face.pixel;
    // StructureNotifyMask brings the MapNotify that triggers taking the focus and the
    // DestroyNotify that reports the frame gone.
    attributes.event_mask = KeyPressMask | StructureNotifyMask | ExposureMask;
    Window frame = CreateTrapped(display, RootWindow(display, DefaultScreen(display)), r,
                                 CWBackPixel | CWEventMask, &attributes);
    if (frame == None) {
        FreeColours(display, &Dialog.colours);
        return nullptr;
    }
    Dialog.frame = frame;
    SetFrameProperties(display, frame, r);
    return X11Handle(frame);
}

static HWND CreateButton(Display* display, const DialogWindowRequest& r)
{
    if (Dialog.frame == None || X11Window(r.parent) != Dialog.frame ||
        Dialog.buttonCount == DIALOG_MAX_BUTTONS)
        return nullptr;
    XSetWindowAttributes attributes = {};
    // Keys are not selected here, so a key pressed with the pointer over a button propagates up to
    // the frame, which handles it.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask;
    Window window = CreateTrapped(display, Dialog.frame, r, CWEventMask, &attributes);
    if (window == None)
        return nullptr;
    int screen = DefaultScreen(display);
    // The count rises only after the window exists, so the first buttonCount entries are always
    // complete.
    DialogButton& b = Dialog.buttons[Dialog.buttonCount++];
    b.window = window;
    b.draw = XftDrawCreate(display, window, DefaultVisual(display, screen),
                           DefaultColormap(display, screen));
    b.width = r.width, b.height = r.height;
    // Mapped at once, but not visible until X11ShowDialogWindow maps the frame around it.
    XMapWindow(display, window);
    return X11Handle(window);
}

// A request without a parent makes the frame, one with a parent a button on it; the frame
// therefore has to come first.
HWND X11CreateDialogWindow(const DialogWindowRequest& request)
{
    Display* display = X11Display();
    return request.parent ? CreateButton(display, request) : CreateFrame(display, request);
}

void X11ShowDialogWindow(HWND dialog)
{
    if (X11Window(dialog) == Dialog.frame)
        XMapRaised(X11Display(), Dialog.frame);
}

void X11DestroyDialogWindow(HWND dialog)
{
    Display* display = X11Display();
    if (Dialog.frame == None || X11Window(dialog) != Dialog.frame)
        return;
    // Destroyed by someone else, the windows took their pictures with them.
    X11BeginTrap();
    for (int i = 0; i < Dialog.buttonCount; ++i)
        XftDrawDestroy(Dialog.buttons[i].draw);
    // The buttons are children of the frame and are destroyed with it.
    XDestroyWindow(display, Dialog.frame);
    X11EndTrap();
    FreeColours(display, &Dialog.colours);
    // With the frame forgotten, the DestroyNotify that our own call causes is no longer matched,
    // so UserDialogGone is reported only for a frame destroyed by others.
    Dialog = DialogWindows{};
}

static void OnKeyPress(XKeyEvent event)
{
    // Index 0 is the key without modifiers, so Shift or Ctrl held down makes no difference.
    // XLookupKeysym takes a non-const event, hence the copy as parameter.
    KeySym key = XLookupKeysym(&event, 0);
    if (key == XK_Return || key == XK_KP_Enter)
        UserDialogKey(X11Handle(Dialog.frame), VK_RETURN);
    else if (key == XK_space)
        UserDialogKey(X11Handle(Dialog.frame), VK_SPACE);
    else if (key == XK_Escape)
        UserDialogKey(X11Handle(Dialog.frame), VK_ESCAPE);
}

// Without a window manager nobody focuses the dialog; it takes the keyboard
// focus itself once it can be seen.
static void OnMapped()
{
    Dialog.viewable = true;
    // The server answers BadMatch if the window is not viewable after all, for instance because it
    // was unmapped again meanwhile; the trap swallows that.
    X11BeginTrap();
    XSetInputFocus(X11Display(), Dialog.frame, RevertToParent, CurrentTime);
    X11EndTrap();
}

static bool OnFrameEvent(const XEvent& event)
{
    HWND frame = X11Handle(Dialog.frame);
    switch (event.type) {
    case KeyPress:
        OnKeyPress(event.xkey);
        break;
    case MapNotify:
        if (!Dialog.viewable)
            OnMapped();
        break;
    case ClientMessage:
        if (X11IsCloseRequest(event.xclient))
            UserDialogClose(frame);
        break;
    case DestroyNotify:
        // The event's first window field names who was notified, this one which window was
        // destroyed.
        if (event.xdestroywindow.window == Dialog.frame)
            UserDialogGone(frame);
        break;
    default:
        break;
    }
    return true;
}

static bool OnButtonEvent(const XEvent& event)
{
    HWND button = X11Handle(event.xany.window);
    switch (event.type) {
    case ButtonPress:
    // Positions are relative to the button and can be negative or beyond its size when the release
    // happens outside it.
    case ButtonRelease:
        // The press grabbed the pointer, so the release comes here wherever it is.
        if (event.xbutton.button == Button1)
            UserDialogMouse(button, event.type == ButtonPress, event.xbutton.x, event.xbutton.y);
        break;
    case Expose:
        // A count above 0 announces further Expose events; waiting for the last one redraws the
        // button once rather than for each exposed piece.
        if (event.xexpose.count == 0)
            UserDialogExposed(button);
        break;
    default:
        break;
    }
    return true;
}

bool X11DialogEvent(const XEvent& event)
{
    // Tested first, since an event whose window is None would otherwise equal the empty frame.
    if (Dialog.frame == None)
        return false;
    if (event.xany.window == Dialog.frame)
        return OnFrameEvent(event);
    if (FindButton(event.xany.window))
        return OnButtonEvent(event);
    return false;
}
