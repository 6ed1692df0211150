#include "platform/user/own_window.h"

const char USER_OWN_WINDOW_TITLE[] = "Wirlo";

// The keysyms' values, which X and xkbcommon share.
constexpr uint32_t KEYSYM_ESCAPE = 0xff1b;
constexpr uint32_t KEYSYM_Q = 0x0051;
constexpr uint32_t KEYSYM_q = 0x0071;

bool UserClosesOwnWindow(uint32_t keysym)
{
    return keysym == KEYSYM_ESCAPE || keysym == KEYSYM_q || keysym == KEYSYM_Q;
}
