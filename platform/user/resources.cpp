#include "platform/user/resources.h"

#include "platform/user/icon_image.h"

extern const unsigned char EMBEDDED_RESOURCES[];
extern const size_t EMBEDDED_RESOURCES_SIZE;

ByteSpan UserModuleResources()
{
    return {EMBEDDED_RESOURCES, EMBEDDED_RESOURCES_SIZE};
}

// A name below 0x10000 is a resource number rather than a string.
static bool IsNumericName(LPCSTR name)
{
    return (UINT_PTR)name <= 0xFFFF;
}

// Decoded icons live as long as the process, like the module's own on Windows;
// loading the same one again returns the same handle.
struct LoadedIcon {
    uint16_t id;
    IconImage image;
    uint32_t argb[ICON_MAX_SIZE * ICON_MAX_SIZE];
};
constexpr int LOADED_ICON_SLOTS = 4;
static LoadedIcon LoadedIcons[LOADED_ICON_SLOTS];
static int LoadedIconCount;

HICON LoadIcon(HINSTANCE, LPCSTR name)
{
    if (!name || !IsNumericName(name))
        return nullptr;
    uint16_t id = (uint16_t)(UINT_PTR)name;
    for (int i = 0; i < LoadedIconCount; ++i)
        if (LoadedIcons[i].id == id)
            return (HICON)&LoadedIcons[i].image;
    if (LoadedIconCount == LOADED_ICON_SLOTS)
        return nullptr;
    LoadedIcon& icon = LoadedIcons[LoadedIconCount];
    int width, height;
    if (!UserDecodeGroupIcon(UserModuleResources(), id, icon.argb, &width, &height))
        return nullptr;
    icon.id = id;
    icon.image = {width, height, icon.argb};
    ++LoadedIconCount;
    return (HICON)&icon.image;
}
