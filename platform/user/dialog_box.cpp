#include "platform/user/dialog_box.h"

#include "platform/user/user_driver.h"

INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return Driver().dialogBox(instance, templateName, owner, proc);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    return Driver().endDialog(dialog, result);
}
