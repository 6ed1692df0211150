#pragma once

#include "platform/user/user_driver.h"
#include "platform/wayland/wayland_records.h"

// GL through Mesa's EGL on the top-level's surface, with desktop OpenGL's
// fixed-function pipeline (a compatibility context), as on X.
int WaylandGlDepthBits(HWND hwnd, const char** source);
HGLRC WaylandCreateContext(HWND hwnd);
BOOL WaylandMakeCurrent(HWND hwnd, HGLRC context);
BOOL WaylandDeleteContext(HGLRC context);
// Shows the frame, and asks the compositor to say when it wants the next.
// Left unanswered for long, the question means no one is looking: nothing
// is shown, and the windows on the surface are reported not viewable until
// the answer comes.
BOOL WaylandSwapBuffers(HWND hwnd);

// The unseen rule, which the swap follows: a question for the next frame,
// and whether the last one was answered, waiting up to 200 ms after it was
// asked; where it was not, the windows on the surface are reported not
// viewable (they are again with the answer). A signal or a lost connection
// ends the wait too, with no report.
void WaylandAskForFrame(WaylandRecord& topLevel);
bool WaylandFrameWanted(WaylandRecord& topLevel);

// Runs the listeners of the compositor's answers to the frames' questions
// that have been read: they have a queue of their own. Their count.
int WaylandDispatchFrameAnswers();

// The top-level's EGL window surface, if it has one, released.
void WaylandReleaseSurface(WaylandRecord& topLevel);
// The EGL display, terminated: before the connection is closed.
void WaylandTerminateEgl();
