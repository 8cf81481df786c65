#pragma once
// Keeps the window painted and counting while an engine call blocks its thread.
// The body is chosen by the platform the program is built for.

#ifdef _WIN32
#include "ui/win32/busy_window.h"
#else
#include "ui/qt/busy_window.h"
#endif
