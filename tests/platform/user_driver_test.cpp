// The driver table's defaults: a driver that fills nothing leaves the
// portable half answering every call safely, and no driver at all is one
// clear line, not a crash somewhere inside.
#include "platform/user/user_driver.h"
#include "platform/user/window_table.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(UserDriver, ADriverThatFillsNothingAnswersEveryCallWithAFailure)
{
    const UserDriver empty = NULL_USER_DRIVER;
    UseDriver(&empty);
    static ATOM registered = [] {
        WNDCLASS plain = {};
        plain.lpfnWndProc = PlainProc;
        plain.lpszClassName = "Plain";
        return RegisterClass(&plain);
    }();
    ASSERT_NE(registered, 0);

    EXPECT_EQ(CreateWindowEx(0, "Plain", "t", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(UserWindowCount, 0);
    HWND foreign = (HWND)(uintptr_t)0x400001;
    EXPECT_FALSE(IsWindow(foreign));
    RECT rect = {1, 2, 3, 4};
    EXPECT_FALSE(GetClientRect(foreign, &rect));
    EXPECT_FALSE(SetWindowPos(foreign, nullptr, 0, 0, 1, 1, 0));
    EXPECT_EQ(FindWindow("Plain", "t"), nullptr);
    EXPECT_FALSE(SetForegroundWindow(foreign));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    POINT point;
    EXPECT_FALSE(GetCursorPos(&point));
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    PIXELFORMATDESCRIPTOR format = {};
    EXPECT_EQ(ChoosePixelFormat(nullptr, &format), 0);
    EXPECT_FALSE(SetPixelFormat(nullptr, 1, &format));
    EXPECT_EQ(wglCreateContext(nullptr), nullptr);
    EXPECT_FALSE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_FALSE(wglDeleteContext(nullptr));
    EXPECT_FALSE(SwapBuffers(nullptr));

    // No native event ever comes, and waiting for one ends with its timeout.
    EXPECT_FALSE(empty.processEvents());
    empty.waitForEvents(10, -1);
    PostQuitMessage(3);
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
    UseDriver(nullptr);
}

TEST(UserDriverDeathTest, NoDriverInstalledSaysSoAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            UseDriver(nullptr);
            GetSystemMetrics(SM_CXSCREEN);
        },
        "^wirlo: no window-system driver was installed before the first Win32 call\n$");
}

} // namespace
