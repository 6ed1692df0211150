#pragma once

#include "platform/user/win32_types.h"

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
LRESULT DispatchMessage(const MSG* msg);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Posted messages that belong to a window go with it.
void ForgetMessages(HWND hwnd);
