#pragma once

#include "platform/user/win32_types.h"

BOOL GetCursorPos(POINT* point);
// Windows has one cursor; a null cursor hides it over every window of ours
// that takes the pointer.
HCURSOR SetCursor(HCURSOR cursor);
