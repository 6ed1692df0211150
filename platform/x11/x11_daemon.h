#pragma once

// The daemon conventions as the rest of the X11 layer meets them.

#include "platform/x11/daemon_host.h"

#include <X11/Xlib.h>

// Set once a daemon hosts the saver: the saver window and the view then take
// every new size of the host.
extern bool FollowHostSize;

// The host window changed size: our windows inside it, the saver window and
// the view, take the new size, and their ConfigureNotify brings WM_SIZE.
// Windows of other clients and hosts not followed are left alone.
void X11FollowHost(Window host, int width, int height);

// Reads argv and the environment; for a daemon's command line writes the
// preview command line that stands for it into line and sets FollowHostSize.
// Returns false when argv is to be read as it stands. A garbled daemon option
// is reported on stderr and becomes a preview without a window, which the
// library refuses as it does any unusable command line.
bool ResolveDaemonHost(int argc, const char* const* argv, char* line, size_t size);
