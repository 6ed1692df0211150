#pragma once

#include "platform/scrnsave_ids.h"
#include "platform/win32.h"

// Recorded by the library at start; the program registers its classes and
// creates its windows with it.
extern HINSTANCE SaverInstance;

// Supplied by the program.
LRESULT CALLBACK ScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HINSTANCE instance);
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Supplied by the library: what the program's windows do with every message
// they leave alone. Outside preview, user input closes hwnd.
LRESULT CALLBACK DefScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The process entry the library defines. On X11 the driver's main() opens
// the display, joins argv into a command line and calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
