#pragma once

#include "platform/user/win32_types.h"

// Modal dialogs from the module's dialog templates: the template's push
// buttons laid out in dialog units of its font, Enter for the default button,
// Escape and the close box for Cancel, a loop of their own until the
// procedure calls EndDialog. The driver makes the native windows and draws.
// A dialog that cannot be shown says why in one line on stderr, and
// DialogBox returns -1.
INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dialog, INT_PTR result);

// What the driver reports of the running dialog's native windows; each is
// ignored for a window that is not the running dialog's.
// A key pressed in the dialog: VK_RETURN, VK_SPACE or VK_ESCAPE.
void UserDialogKey(HWND dialog, int virtualKey);
// The first mouse button pressed on a button, or released after such a
// press (wherever the pointer is: x and y count from the button's corner).
void UserDialogMouse(HWND button, bool down, int x, int y);
// A button must be drawn again.
void UserDialogExposed(HWND button);
// The window manager's close box.
void UserDialogClose(HWND dialog);
// The frame was destroyed behind our back: the dialog ends with -1, and
// says so.
void UserDialogGone(HWND dialog);
