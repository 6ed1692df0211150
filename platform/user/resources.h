#pragma once

#include "platform/user/resource_file.h"

// The module's compiled resources, embedded in the executable by the build
// from the same script that the Windows build links.
ByteSpan ModuleResources();
