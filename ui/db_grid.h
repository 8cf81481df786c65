#pragma once
// The preview grid over the data set of a data source.
// The body is chosen by the platform the program is built for.

#ifdef _WIN32
#include "ui/win32/db_grid.h"
#else
#include "ui/qt/db_grid.h"
#endif
