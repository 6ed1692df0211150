#include "platform/user/user_driver.h"

static const UserDriver* Current;

void UseDriver(const UserDriver* driver)
{
    Current = driver;
}

const UserDriver& Driver()
{
    return *Current;
}
