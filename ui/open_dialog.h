#pragma once
// The open-file dialog.
// The body is chosen by the platform the program is built for.

#ifdef _WIN32
#include "ui/win32/open_dialog.h"
#else
#include "ui/qt/open_dialog.h"
#endif
