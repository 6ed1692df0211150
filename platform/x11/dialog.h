#pragma once

#include "platform/user/user_driver.h"

#include <X11/Xlib.h>

// A dialog's native windows for the portable dialog manager
// (platform/user/dialog_box.cpp): a top-level X window with the look of a
// dialog frame and push buttons drawn by Xft, in a font at the desktop's
// resolution.
HFONT X11CreateDialogFont(const char* face, int points);
void X11DeleteDialogFont(HFONT font);
BOOL X11GetTextExtent(HFONT font, const char* text, SIZE* size);
HWND X11CreateDialogWindow(const DialogWindowRequest& request);
void X11ShowDialogWindow(HWND dialog);
void X11DestroyDialogWindow(HWND dialog);
void X11DrawDialogButton(HWND button, HFONT font, const char* text, bool isDefault, bool pressed);

// Reports an event of the dialog's windows to the dialog manager; false for
// an event of any other window.
bool X11DialogEvent(const XEvent& event);
