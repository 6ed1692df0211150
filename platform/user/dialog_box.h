#pragma once

#include "platform/user/win32_types.h"

// Modal dialogs from the module's dialog templates, drawn by the driver.
INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dialog, INT_PTR result);
