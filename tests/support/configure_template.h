#pragma once

// What the configure dialog's template 2003 must hold, wherever it is read
// from: the resources embedded in the Linux build or the .scr for Windows.

#include <gtest/gtest.h>

#include "platform/x11/resource_file.h"

inline void ExpectConfigureTemplate(const DialogTemplate& d)
{
    EXPECT_EQ(d.style, 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x40u)
        << "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT";
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.cx, 186);
    EXPECT_EQ(d.cy, 95);
    EXPECT_FALSE(d.menu.present);
    EXPECT_FALSE(d.windowClass.present);
    EXPECT_STREQ(d.title, "Wirlo");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_STREQ(d.face, "MS Sans Serif");
    ASSERT_EQ(d.itemCount, 1);
    const DialogItem& ok = d.items[0];
    EXPECT_EQ(ok.style, 0x40000000u | 0x10000000u | 0x00010000u | 0x1u)
        << "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON";
    EXPECT_EQ(ok.exStyle, 0u);
    EXPECT_EQ(ok.id, 1);
    EXPECT_EQ(ok.x, 129);
    EXPECT_EQ(ok.y, 7);
    EXPECT_EQ(ok.cx, 50);
    EXPECT_EQ(ok.cy, 14);
    EXPECT_TRUE(ok.windowClass.present);
    EXPECT_STREQ(ok.windowClass.text, "");
    EXPECT_EQ(ok.windowClass.ordinal, DIALOG_CLASS_BUTTON);
    EXPECT_STREQ(ok.title.text, "OK");
}
