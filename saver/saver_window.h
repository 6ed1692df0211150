#pragma once

#include "platform/win32.h"

// The view window that fills the saver window; owned by ScreenSaverProc.
extern HWND ViewWindow;
