#pragma once

// The hack command line as the rest of the X11 layer meets it.

#include "platform/x11/daemon_args.h"

#include <X11/Xlib.h>

// Set once a daemon or a preview's command line hosts the saver, or -window
// gave it a window of its own: the saver window and the view then take
// every new size of the host.
extern bool FollowHostSize;

// The host window changed size: while following, the portable half has
// our windows inside it, the saver window and the view, take the new size
// (UserWindowHostResized), and their ConfigureNotify brings WM_SIZE. They
// take no more of it than the screen's size, as when they were made
// (X11ForeignClientRect).
// Windows of other clients and hosts not followed are left alone.
void X11FollowHost(Window host, int width, int height);

// What needs no display: the usage, the version (status 1 and a line on
// stderr when stdout cannot take them), or a refused command line (one line
// saying why, then the usage's first line). Returns true, with the exit
// status, if one of them was the answer.
bool AnswerWithoutDisplay(const DaemonArgs& args, int* status);

// The X display named by -display (name) or $DISPLAY (null) could not be
// opened: one line on stderr, saying how to name one where none is set.
void SayDisplayUnreachable(const char* name);

// For a hack's command line, writes the preview command line that stands
// for it into line and sets FollowHostSize. A window that cannot be a host
// is reported on stderr, naming the id and the reason, and becomes a
// preview without a window, which the library refuses as it does any
// unusable command line. The root window handed as the host is the
// desktop: the preview goes into the window that -root makes there.
void ResolveDaemonHost(const DaemonArgs& args, char* line, size_t size);

// For the screen saver's own command line: says on stderr why the library
// is about to refuse it, as its reader of the line tells, or why the
// preview's window cannot hold it. A window that can is followed as a
// daemon's is.
void ExplainSaverLine(const char* commandLine);

// The screen saver's own preview line (/p, /l) naming the root window: as
// for a hack, the root is the desktop, and the line written into line is a
// preview in the window that -root makes there, following its size (or
// "/p", which the library refuses, where that window cannot be made, said on
// stderr). False, with line untouched, for any other command line.
bool ResolveRootPreview(const char* commandLine, char* line, size_t size);

// Why window cannot hold the saver's windows, or null if it can.
const char* X11HostProblem(Window window);

// Whether the host that passed the id check above has gone since: the
// library then refuses a preview whose host it can no longer see (-1), but
// the id was a usable one and no line has said otherwise, and the host's
// going during start-up is the same end as its going later.
bool X11HostGoneSinceCheck();
