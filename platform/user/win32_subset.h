#pragma once
// Header-only: includes.

// The part of the Win32 API that Wirlo uses, as the program's own code sees
// it on Linux. Each header below is named after the source that defines its
// functions; all of them are portable and reach the native window system
// only through the driver (platform/user/user_driver.h). Declare only what
// the program calls.

#include "platform/user/win32_types.h"

#include "platform/user/cursor.h"
#include "platform/user/dialog_box.h"
#include "platform/user/gdi.h"
#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "platform/user/timers.h"
#include "platform/user/window.h"
#include "platform/user/window_class.h"
