// The Wayland driver linked alone, with what it needs and no more: a
// program that ldd shows the driver's libraries of.
#include "platform/wayland/wayland_driver.h"

int main()
{
    return WAYLAND_DRIVER.createWindow ? 0 : 1;
}
