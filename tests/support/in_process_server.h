#pragma once

// For tests that run the X11 layer inside the test process: one private
// Xvfb for the whole process, which the layer's own connection reaches
// through $DISPLAY, and a second connection that plays another client.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_session.h"

#include "platform/win32.h"

// Another client of the same server: hosts, intruders, observers.
Display* OtherClient();

// The next message for this process, as the message loop would get it,
// or false after timeoutMs with nothing to show. Thread messages and
// messages of the watchdog itself are not shown. *got, if given, is what
// GetMessage answered last.
bool NextMessage(MSG* msg, int timeoutMs = 20000, BOOL* got = nullptr);

// Dispatches messages while busy() holds; false if it still holds after
// timeoutMs.
bool PumpWhile(const std::function<bool()>& busy, int timeoutMs = 20000);

// Dispatches messages until one for hwnd with this number arrives (that one
// is dispatched too); false if none within timeoutMs.
bool PumpUntil(HWND hwnd, UINT message, int timeoutMs = 20000);
