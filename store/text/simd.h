#pragma once
// SSE2 where the compiler targets it (every x86-64 does): the text readers'
// scans test sixteen bytes at once there, and one at a time elsewhere.

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TXT2DBF_SSE2 1
#endif
