#pragma once

// What the tests of the saver against things going wrong around it share:
// a private server with the saver on it, the saver's end, which must come
// by itself within a bound, and the requests the display in front of the
// server looks for.

// gtest first: X11's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "tests/support/x_fixture.h"
#include "tests/support/x_proxy.h"
#include "tests/support/x_tree.h"

#include <string>
#include <vector>

constexpr int WAIT_MS = 30000;  // generous: a loaded two-core machine gets there
constexpr int HOST_WIDTH = 320, HOST_HEIGHT = 240;

// Requests of the core protocol and of GLX, by their opcodes.
constexpr int X_CREATE_WINDOW = 1, X_GET_WINDOW_ATTRIBUTES = 3, X_MAP_WINDOW = 8;
constexpr int X_MAP_SUBWINDOWS = 9, X_QUERY_EXTENSION = 98;
constexpr int X_GLX_CREATE_CONTEXT = 3;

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

// How the saver is started on a host window.
struct HostMode {
    const char* name;
    std::vector<std::string> args;  // the host's id follows
};

const HostMode PREVIEW = {"preview", {"/p"}};
const HostMode DAEMON_WINDOW = {"daemon window", {"-window-id"}};

pid_t StartOn(Session* s, const HostMode& mode, Window host);
