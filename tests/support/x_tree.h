#pragma once

// The window tree as the server has it at the moment of asking. A window
// that is gone (or never was) has no children, no parent and no name: the
// answers below say so instead of failing, and a test that can meet such a
// window calls TolerateVanishingWindows first.

#include <X11/Xlib.h>
#include <vector>

// window's children, bottom to top.
std::vector<Window> Children(Display* display, Window window);
// How many children window has; -1 if it is gone.
int ChildCount(Display* display, Window window);
// The lowest child, or 0 if there is none.
Window FirstChild(Display* display, Window window);
// window's parent (the root for a top-level window), or 0 if it is gone.
Window ParentOf(Display* display, Window window);
// Whether window's parent is a window other than the root: a manager's
// frame, or a host.
bool IsFramed(Display* display, Window window);
// The child of the root that holds window (window itself for a top-level
// one), or 0 if it is gone.
Window TopLevelOf(Display* display, Window window);
// Whether window is ancestor or inside it.
bool IsInside(Display* display, Window window, Window ancestor);
// A child of parent whose WM_NAME is name, or 0.
Window ChildNamed(Display* display, Window parent, const char* name);
// Every window below window, each before its own children.
std::vector<Window> Descendants(Display* display, Window window);
