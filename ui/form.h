#pragma once
// The window the designed form derives from, and the sender and close action its handlers take.
// The body is chosen by the platform the program is built for.

#ifdef _WIN32
#include "ui/win32/form.h"
#else
#include "ui/qt/form.h"
#endif
