#pragma once
// Header-only: includes.

// The one header through which the program sees the Win32 API: the real one
// on Windows, Wirlo's own subset over Xlib and GLX elsewhere.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>
#else
#include "platform/user/win32_subset.h"
#endif
