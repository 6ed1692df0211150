#include "platform/user/cursor.h"

#include "platform/user/user_driver.h"

BOOL GetCursorPos(POINT* point)
{
    return Driver().getCursorPos(point);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    return Driver().setCursor(cursor);
}
