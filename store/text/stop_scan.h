#pragma once
// The scan both text readers run for the end of a field or a line.

#include <bit>

#include "text/simd.h"

namespace store::text {

// Finds the first of three characters (a field's end: the delimiter, CR or
// LF; a line's end: CR or LF), sixteen bytes at a time where the machine
// can: fields and lines are short, and this scan is the readers' innermost
// loop.
class StopScan {
 public:
  StopScan(char a, char b, char c) noexcept : a_(a), b_(b), c_(c) {
#ifdef TXT2DBF_SSE2
    va_ = _mm_set1_epi8(a);
    vb_ = _mm_set1_epi8(b);
    vc_ = _mm_set1_epi8(c);
#endif
  }
  // The first stop in [p, end), or end.
  const char* find(const char* p, const char* end) const noexcept {
#ifdef TXT2DBF_SSE2
    for (; end - p >= 16; p += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va_), _mm_cmpeq_epi8(x, vb_)),
                                       _mm_cmpeq_epi8(x, vc_));
      const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
      if (bits) return p + std::countr_zero(bits);
    }
#endif
    while (p < end && *p != a_ && *p != b_ && *p != c_) ++p;
    return p;
  }

 private:
  char a_, b_, c_;
#ifdef TXT2DBF_SSE2
  __m128i va_, vb_, vc_;
#endif
};

}  // namespace store::text
