// Searches of the text and string paths: the first of a few byte values,
// sixteen bytes at a time where the machine has SSE2.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>

// The offset of the first of the n bytes at p that equals one of values; n
// when none does. Reads nothing past the n bytes.
template <typename... Values>
inline std::size_t findAny(const unsigned char* p, std::size_t n, Values... values) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128((const __m128i*)(p + i));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8((char)values)))), ...);
    unsigned mask = (unsigned)_mm_movemask_epi8(hit);
    if (mask) return i + (unsigned)__builtin_ctz(mask);
  }
#endif
  for (; i < n; i++)
    if (((p[i] == (unsigned char)values) || ...)) return i;
  return n;
}
