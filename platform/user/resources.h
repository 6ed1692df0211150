#pragma once

#include "platform/user/resource_file.h"
#include "platform/user/win32_types.h"

// The module's compiled resources, embedded in the executable by the build
// from the same script that the Windows build links.
ByteSpan UserModuleResources();

// An HICON points at an IconImage (platform/user/icon_image.h).
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
