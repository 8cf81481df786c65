#pragma once
// Links a data set to the controls that show it.
// The body is chosen by the platform the program is built for.

#ifdef _WIN32
#include "ui/win32/data_source.h"
#else
#include "ui/qt/data_source.h"
#endif
