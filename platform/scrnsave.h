#pragma once

#include "platform/saver_args.h"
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

// Runs what args describe, in the module instance: the dialog, the saver
// full screen or a preview; the result is the process's exit status.
int RunScreenSaver(HINSTANCE instance, const SaverArgs& args);

// The process entry on Windows, which the library defines: it reads the
// system's command line (ParseSaverArgs) and runs it. On Linux the process
// entry (platform/linux/main.cpp) reads its own arguments, installs the
// driver of the window system that takes them and calls RunScreenSaver.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
