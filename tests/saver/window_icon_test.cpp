// The saver window carries the module's icon 100 as its window icon, as the
// window class the library registers names it.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <vector>

#include "platform/user/resources.h"
#include "tests/support/x_fixture.h"

constexpr int TIMEOUT_MS = 30000;

static std::vector<unsigned long> NetWmIcon(Display* display, Window window)
{
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> icon;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0,
                           1 << 16, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const unsigned long* values = (const unsigned long*)data;  // format 32 arrives as longs
        icon.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return icon;
}

// A private server and the saver on it, both ended on every path.
using SaverWindow = XSessionTest;

TEST_F(SaverWindow, CarriesIconOneHundred)
{
    uint32_t argb[ICON_MAX_SIZE * ICON_MAX_SIZE];
    int width = 0, height = 0;
    ASSERT_TRUE(UserDecodeGroupIcon(UserModuleResources(), 100, argb, &width, &height));

    ASSERT_TRUE(Open(640, 480));
    StartSaver({"/s"});
    Window saverWindow = None;
    std::vector<unsigned long> icon;
    EXPECT_TRUE(WaitFor(
        [&] {
            saverWindow = FindWindowByName(display, "Screen Saver");
            icon = saverWindow ? NetWmIcon(display, saverWindow) : std::vector<unsigned long>();
            return !icon.empty();
        },
        TIMEOUT_MS))
        << "no saver window with an icon";
    ASSERT_EQ(icon.size(), 2u + (size_t)width * height);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    int differing = 0;
    for (int i = 0; i < width * height; ++i)
        differing += (uint32_t)icon[2 + i] != argb[i];
    EXPECT_EQ(differing, 0) << "pixels other than the module's icon";
}
