#pragma once

#include "platform/user/win32_types.h"

// Modal dialogs from the module's dialog templates: a top-level X window laid
// out in dialog units of the template's font, with push buttons drawn by
// Xft, running its own event loop until its procedure calls EndDialog.
INT_PTR X11DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
BOOL X11EndDialog(HWND dialog, INT_PTR result);
