#pragma once

#include "platform/user/win32_types.h"

// A registered window class.
struct ClassRecord {
    char name[64];  // empty: free slot
    WNDPROC proc;
    UINT style;
    HICON icon;
    bool blackBackground;
};

ATOM RegisterClass(const WNDCLASS* windowClass);
const ClassRecord* UserFindClass(const char* name);
