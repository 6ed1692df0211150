#pragma once

// A window class, "Recording", whose procedure writes down every message its
// windows are sent and otherwise behaves as DefWindowProc: for the tests of
// the Win32 subset, on any driver.

#include "platform/win32.h"

#include <functional>
#include <vector>

struct RecordedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message sent to a window of the class, in order.
extern std::vector<RecordedMessage> Recorded;
// What WM_CREATE answers: -1 refuses the window.
extern LRESULT RecordingCreateAnswer;
// Run inside each WM_DESTROY, if set.
extern std::function<void(HWND)> RecordingOnDestroy;

// Registers the class (once per process) and forgets what was recorded
// and set before; false if the class cannot be registered.
bool ResetRecordingClass();
// The messages hwnd was sent, in order.
std::vector<UINT> MessagesOf(HWND hwnd);
