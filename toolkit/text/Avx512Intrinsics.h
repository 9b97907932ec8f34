#pragma once

// The intrinsics, for the files of vector forms alone, and only after their other includes:
// GCC 12's shift, align, narrowing and compress intrinsics start their results from an
// undefined register, of which its own analysis then warns wherever they are inlined, so the
// file that includes this has those warnings off.

#include <immintrin.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
