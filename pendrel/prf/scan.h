// The one search the text paths share: the first of a few byte values in a
// run of bytes.
#pragma once

#include <cstddef>
#include <cstring>

// The offset of the first of the n bytes at p that equals one of values; n
// when none does. Reads nothing past the n bytes. Each value in turn cuts
// the run short at its first place.
template <typename... Values>
inline std::size_t findAny(const unsigned char* p, std::size_t n, Values... values) {
  auto cut = [&](int value) {
    const void* hit = std::memchr(p, value, n);
    if (hit) n = (std::size_t)((const unsigned char*)hit - p);
  };
  (cut((unsigned char)values), ...);
  return n;
}
