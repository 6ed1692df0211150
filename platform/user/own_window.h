#pragma once

// -window's own window: a top-level that a driver makes, not one of the
// subset's, hosting the saver's preview as another client's window would.
// What it is, the same on every window system.

#include <cstdint>

// Its first width and height, and the least a user may make it.
constexpr int USER_OWN_WINDOW_SIZE = 600;
constexpr int USER_OWN_WINDOW_MIN_SIZE = 32;
extern const char USER_OWN_WINDOW_TITLE[];

// Whether a key pressed on it closes it, by the key's symbol (X's keysyms,
// which xkbcommon's are): q or Escape, as a hack's own window closes.
bool UserClosesOwnWindow(uint32_t keysym);
