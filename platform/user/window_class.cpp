/*
 * Keeps window classes in a fixed table whose slots are filled once and never freed, so the
 * ClassRecord pointers held by window records stay good.
 */
#include "platform/user/window_class.h"

#include "platform/user/gdi.h"

#include <cstring>
#include <strings.h>

constexpr int MAX_CLASSES = 8;
static ClassRecord Classes[MAX_CLASSES];

const ClassRecord* UserFindClass(const char* name)
{
    if (!name)
        return nullptr;
    for (const ClassRecord& c : Classes)
        if (c.name[0] && strcasecmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    const char* name = windowClass->lpszClassName;
    // The name must leave room for its terminator: at most 63 characters in the 64-byte field.
    if (!name || !name[0] || std::strlen(name) >= sizeof Classes[0].name || !windowClass->lpfnWndProc)
        return 0;
    // Names match without regard to case, so "Main" is refused after "MAIN".
    if (UserFindClass(name))
        return 0;
    for (int i = 0; i < MAX_CLASSES; ++i) {
        ClassRecord& c = Classes[i];
        if (c.name[0])
            continue;
        std::strcpy(c.name, name);
        c.proc = windowClass->lpfnWndProc;
        c.style = windowClass->style;
        c.icon = windowClass->hIcon;
        c.blackBackground = windowClass->hbrBackground &&
                            (HGDIOBJ)windowClass->hbrBackground == GetStockObject(BLACK_BRUSH);
        // Slot 0 gives atom 1, which keeps 0 free to mean failure.
        return (ATOM)(i + 1);
    }
    return 0;
}
