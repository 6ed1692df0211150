/*
 * A window class that logs each message into shared globals; ResetRecordingClass must come before
 * the first window, since it registers the class.
 */
#include "tests/support/recording_window.h"

std::vector<RecordedMessage> Recorded;
LRESULT RecordingCreateAnswer;
std::function<void(HWND)> RecordingOnDestroy;

static LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Logged before it is handled, so messages sent during the handling come later in the list.
    Recorded.push_back({hwnd, msg, wParam, lParam});
    if (msg == WM_DESTROY && RecordingOnDestroy)
        RecordingOnDestroy(hwnd);
    return msg == WM_CREATE ? RecordingCreateAnswer : DefWindowProc(hwnd, msg, wParam, lParam);
}

bool ResetRecordingClass()
{
    // The static registers the class on the first call only; later resets return that same result.
    static const ATOM REGISTERED = [] {
        WNDCLASS recording = {};
        recording.lpfnWndProc = RecordingProc;
        recording.lpszClassName = "Recording";
        return RegisterClass(&recording);
    }();
    Recorded.clear();
    RecordingCreateAnswer = 0;
    RecordingOnDestroy = nullptr;
    return REGISTERED != 0;
}

std::vector<UINT> MessagesOf(HWND hwnd)
{
    std::vector<UINT> messages;
    for (const RecordedMessage& m : Recorded)
        if (m.hwnd == hwnd)
            messages.push_back(m.message);
    return messages;
}
