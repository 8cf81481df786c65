#pragma once
// A label whose size follows its caption, for the status line.
// The body is chosen by the platform the program is built for.

#ifdef _WIN32
#include "ui/win32/controls.h"
#else
#include "ui/qt/auto_label.h"
#endif
