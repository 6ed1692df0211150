#pragma once

#include "platform/report.h"
#include "platform/user/win32_types.h"

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
LRESULT DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Posted messages that belong to a window go with it.
void UserForgetMessages(HWND hwnd);

// A failure the program cannot go on after, in calls whose results it does
// not examine (its GL set-up): the next GetMessage destroys every window, as
// a signal does, and when the quit comes GetMessage fails (-1), whatever
// quit code the windows posted on their way. Returns false, doing nothing,
// if a failure is already under way: only the first one is told.
bool UserEndLoopInFailure();
// The same, and then, for the first failure only, its one line: what the
// program cannot draw without.
WIRLO_PRINTF_FORMAT(1, 2)
void UserFailGl(const char* format, ...);
// Where an address-space limit is set, UserFailGl with the line that names
// it as why the GL library could not load its driver, and true.
bool UserFailGlDriverOverLimit();

// The window system's connection is gone (peer names it): one line, the
// first time only; the next GetMessage destroys every window, as a signal
// does, and the loop's quit has code 1, whatever the windows posted.
void UserConnectionLost(const char* peer);
