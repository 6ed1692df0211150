// Preloaded into a Wayland client: every keymap it is sent fails to
// compile, as one its xkbcommon cannot read would. The compositor cannot be
// made to send such a keymap (it compiles each before it passes it on), so
// the client's own compile is the one refused. The keys then reach the
// client as the kernel's codes and nothing more.
#include <xkbcommon/xkbcommon.h>

extern "C" xkb_keymap* xkb_keymap_new_from_string(xkb_context*, const char*, xkb_keymap_format,
                                                  xkb_keymap_compile_flags)
{
    return nullptr;
}
