// Decimal text of the numbers the text conversion writes: the same bytes
// as "%d" gives, written straight into the text.
#pragma once

#include <cstdint>
#include <cstring>

// The number of decimal digits of v.
inline int decimalDigits(unsigned v) {
  int n = 1;
  for (unsigned limit = 10; n < 10 && v >= limit; limit *= 10) n++;
  return n;
}

// "%d" of value into out (at least 11 bytes), a digit at a time from the
// last; returns the length. No terminator is written. The plain form of
// formatDecimal, which the tests hold it to.
inline int formatDecimalPlain(char* out, int value) {
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  char* p = out;
  if (value < 0) *p++ = '-';
  int digits = decimalDigits(magnitude);
  for (char* q = p + digits; q > p; magnitude /= 10) *--q = (char)('0' + magnitude % 10);
  return (int)(p + digits - out);
}

namespace decimal_detail {
// The "%d" of each number from 0 to 999 in the first bytes of its entry,
// and its length in the fourth.
struct Triples {
  std::uint32_t entry[1000];
};
constexpr Triples makeTriples() {
  Triples t{};
  for (unsigned v = 0; v < 1000; v++) {
    unsigned length = v < 10 ? 1 : v < 100 ? 2 : 3;
    unsigned text = length == 1   ? '0' + v
                    : length == 2 ? ('0' + v / 10) | ('0' + v % 10) << 8
                                  : ('0' + v / 100) | ('0' + v / 10 % 10) << 8 | ('0' + v % 10) << 16;
    t.entry[v] = text | length << 24;
  }
  return t;
}
inline constexpr Triples kTriples = makeTriples();
}  // namespace decimal_detail

// The same from a table of the texts of 0 to 999: a width table's text is
// mostly numbers below 1000, and each is one look-up; others are written
// three digits at a time (see bench/README.md). Returns the end of the
// text; writes up to 12 bytes at out.
inline char* putDecimalText(char* out, int value) {
  using decimal_detail::kTriples;
  if ((unsigned)value < 1000) {
    std::memcpy(out, &kTriples.entry[value], 4);
    return out + (kTriples.entry[value] >> 24);
  }
  unsigned magnitude = (unsigned)value;
  char* p = out;
  if (value < 0) {
    *p++ = '-';
    magnitude = 0u - magnitude;
  }
  unsigned groups[3];
  int n = 0;
  for (; magnitude >= 1000; magnitude /= 1000) groups[n++] = magnitude % 1000;
  std::memcpy(p, &kTriples.entry[magnitude], 4);
  p += kTriples.entry[magnitude] >> 24;
  while (n > 0) {
    unsigned g = groups[--n];
    p[0] = (char)('0' + g / 100);
    p[1] = (char)('0' + g / 10 % 10);
    p[2] = (char)('0' + g % 10);
    p += 3;
  }
  return p;
}

// The same; returns the length.
inline int formatDecimal(char* out, int value) { return (int)(putDecimalText(out, value) - out); }
