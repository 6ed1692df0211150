#include "platform/x11/input.h"

#include "platform/user/driver_services.h"
#include "platform/x11/display.h"
#include "platform/x11/error_trap.h"

#include <time.h>

// Another client may hold a grab for a moment (a menu, a key repeat); give it
// this long to let go before running without one, unless we are to end.
constexpr int GRAB_ATTEMPTS = 50;
constexpr long GRAB_RETRY_NS = 20 * 1000 * 1000;

static void PauseBeforeRetry()
{
    timespec pause = {0, GRAB_RETRY_NS};
    nanosleep(&pause, nullptr);
}

static bool GrabKeyboard(Display* display, Window window)
{
    return XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
           GrabSuccess;
}

static bool GrabPointer(Display* display, Window window)
{
    // Owner events: clicks and moves over the view reach the view itself.
    return XGrabPointer(display, window, True, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                        GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
}

// Without a window manager nobody gives an override-redirect window the
// keyboard: take the focus and both grabs ourselves. Either may be refused,
// and the window may be destroyed meanwhile.
void X11TakeInput(HWND hwnd)
{
    Window window = X11Window(hwnd);
    Display* display = X11Display();
    X11BeginTrap();
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    bool keyboard = false, pointer = false;
    for (int attempt = 0; attempt < GRAB_ATTEMPTS && !(keyboard && pointer) &&
                         !USER_SERVICES.signalCaught();
         ++attempt) {
        if (attempt > 0)
            PauseBeforeRetry();
        keyboard = keyboard || GrabKeyboard(display, window);
        pointer = pointer || GrabPointer(display, window);
    }
    X11EndTrap();
}

void X11ReleaseInput()
{
    Display* display = X11Display();
    X11BeginTrap();
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    X11EndTrap();
}

// XWayland learns where the pointer is only when the pointer comes over one
// of its windows; until then it answers with a place of its own.
static bool PointerSeen;

void X11NotePointerSeen()
{
    PointerSeen = true;
}

BOOL X11GetCursorPos(POINT* point)
{
    if (X11ServerIsXWayland() && !PointerSeen)
        return FALSE;
    Display* display = X11Display();
    Window root, child;
    int rootX = 0, rootY = 0, x, y;
    unsigned mask;
    Bool onScreen = XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX,
                                  &rootY, &x, &y, &mask);
    point->x = rootX;
    point->y = rootY;
    return onScreen ? TRUE : FALSE;
}

static Cursor BlankCursor(Display* display)
{
    static Cursor blank = None;
    if (blank == None) {
        static const char noBits[1] = {0};
        Pixmap pixmap = XCreateBitmapFromData(display, DefaultRootWindow(display), noBits, 1, 1);
        XColor black = {};
        blank = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(display, pixmap);
    }
    return blank;
}

// X has a cursor per window: a null cursor is a blank one on this window.
void X11SetWindowCursor(HWND hwnd, HCURSOR cursor)
{
    Display* display = X11Display();
    if (cursor)
        XUndefineCursor(display, X11Window(hwnd));
    else
        XDefineCursor(display, X11Window(hwnd), BlankCursor(display));
}
