// The one search the text paths share: the first of a few byte values in a
// run of bytes.
#pragma once

#include <cstddef>

// The offset of the first of the n bytes at p that equals one of values; n
// when none does. Reads nothing past the n bytes.
template <typename... Values>
inline std::size_t findAny(const unsigned char* p, std::size_t n, Values... values) {
  for (std::size_t i = 0; i < n; i++)
    if (((p[i] == (unsigned char)values) || ...)) return i;
  return n;
}
