#pragma once
// The standard controls of the designed form: button, edit and plain label.
// The body is chosen by the platform the program is built for.

#ifdef _WIN32
#include "ui/win32/controls.h"
#else
#include "ui/qt/controls.h"
#endif
