#pragma once
// Windows error codes newer than mingw-w64 10's headers, for the two Windows
// bodies (the file system's and the errors' words). Include after <windows.h>.

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
