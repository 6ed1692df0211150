#pragma once

// What the tests of the saver against things going wrong around it share:
// a private server with the saver on it, the saver's end, which must come
// by itself within a bound, and the requests the display in front of the
// server looks for.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/hosted_modes.h"
#include "tests/support/x_fixture.h"
#include "tests/support/x_proxy.h"
#include "tests/support/x_tree.h"

#include <X11/Xproto.h>
#include <GL/glxproto.h>
#include <string>
#include <vector>

constexpr int WAIT_MS = 30000;  // generous: a loaded two-core machine gets there
constexpr int HOST_WIDTH = 320, HOST_HEIGHT = 240;

// A private server with the test's own connection, and the saver on it,
// ended when the session goes out of scope, also after a failed assertion.
using Session = XSession;

bool Open(Session* s);
void Close(Session* s);
// The saver's end, which must come by itself: an unfinished one is killed.
ExitResult End(Session* s);
std::string Describe(const ExitResult& r);
// For a failure message: whether the saver is still there, and how it ended.
std::string SaverState(Session* s, Window window);
bool ShowsKnotIn(Display* display, Window window);
// The picture in window changes: the saver is alive and drawing.
bool DrawsOn(Display* display, Window window);
// Whether r is a QueryExtension for name.
bool AsksForExtension(const XRequest& r, const std::string& name);

// The saver started on a host window, handed over in that mode.
pid_t StartOn(Session* s, const HostedMode& mode, Window host);
