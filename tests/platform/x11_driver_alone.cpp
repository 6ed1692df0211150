// The X11 driver linked alone, with what it needs and no more: a program
// that ldd shows the driver's libraries of.
#include "platform/x11/x11_driver.h"

int main()
{
    return X11_DRIVER.createWindow ? 0 : 1;
}
