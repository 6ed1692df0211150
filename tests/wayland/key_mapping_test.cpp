// Which keys close -window's own window on Wayland: the ones whose symbol
// is Escape or Q in the seat's keymap, whatever the layout puts where, and
// without a keymap Escape and Q where a US keyboard has them. The keymaps
// are xkbcommon's own, compiled from the system's layouts as a compositor
// compiles the one it sends: no compositor.
#include "platform/wayland/wayland_input.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// The X key code of a kernel key, as the seat's keyboard tells it.
constexpr uint32_t X_KEY_OFFSET = 8;

struct KeyCase {
    const char* name;
    const char* layout;  // null: no keymap
    uint32_t key;        // the kernel's code
    bool shifted;
    bool closes;
};

const KeyCase KEY_CASES[] = {
    {"UsEscape", "us", KEY_ESC, false, true},
    {"UsQ", "us", KEY_Q, false, true},
    {"UsShiftedQ", "us", KEY_Q, true, true},
    {"UsA", "us", KEY_A, false, false},
    {"UsSpace", "us", KEY_SPACE, false, false},
    // AZERTY: Q is where a US keyboard has A, and A where it has Q.
    {"FrenchKeyOfQ", "fr", KEY_A, false, true},
    {"FrenchKeyOfA", "fr", KEY_Q, false, false},
    {"GermanQ", "de", KEY_Q, false, true},
    {"GermanZ", "de", KEY_Y, false, false},
    {"NoKeymapEscape", nullptr, KEY_ESC, false, true},
    {"NoKeymapQ", nullptr, KEY_Q, false, true},
    {"NoKeymapA", nullptr, KEY_A, false, false},
    {"NoKeymapW", nullptr, KEY_W, false, false},
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class CloseKey : public ::testing::TestWithParam<KeyCase> {
protected:
    void TearDown() override
    {
        if (seat.keyState)
            xkb_state_unref(seat.keyState);
        if (seat.keymap)
            xkb_keymap_unref(seat.keymap);
        if (context)
            xkb_context_unref(context);
    }

    xkb_context* context = nullptr;
    WaylandSeat seat = {};
};

TEST_P(CloseKey, IsTheSymbolOfTheSeatsKeymap)
{
    const KeyCase& c = GetParam();
    if (c.layout) {
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        ASSERT_NE(context, nullptr);
        xkb_rule_names names = {"evdev", "pc105", c.layout, "", ""};
        seat.keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        ASSERT_NE(seat.keymap, nullptr) << "no keymap for layout " << c.layout;
        seat.keyState = xkb_state_new(seat.keymap);
        ASSERT_NE(seat.keyState, nullptr);
        if (c.shifted)
            xkb_state_update_key(seat.keyState, KEY_LEFTSHIFT + X_KEY_OFFSET, XKB_KEY_DOWN);
    }
    EXPECT_EQ(WaylandIsCloseKey(seat, c.key + X_KEY_OFFSET), c.closes);
}

INSTANTIATE_TEST_SUITE_P(Keys, CloseKey, ::testing::ValuesIn(KEY_CASES),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
