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
// putDecimalText, which the tests hold it to.
inline int formatDecimalPlain(char* out, int value) {
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  char* p = out;
  if (value < 0) *p++ = '-';
  int digits = decimalDigits(magnitude);
  for (char* q = p + digits; q > p; magnitude /= 10) *--q = (char)('0' + magnitude % 10);
  return (int)(p + digits - out);
}

// The numbers the table of texts holds: 0 to 1023, so that a run of
// values is known to be in it when none has a bit above the tenth.
constexpr unsigned kTableDecimals = 1024;

namespace decimal_detail {
// The "%d" of each number below kTableDecimals in the first bytes of its
// entry, a blank after it, and its length in the last byte.
struct Triples {
  std::uint64_t entry[kTableDecimals];
};
constexpr Triples makeTriples() {
  Triples t{};
  for (unsigned v = 0; v < kTableDecimals; v++) {
    std::uint64_t length = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
    std::uint64_t thousands = '0' + v / 1000, hundreds = '0' + v / 100 % 10,
                  tens = '0' + v / 10 % 10, ones = '0' + v % 10;
    std::uint64_t text = length == 1   ? ones
                         : length == 2 ? tens | ones << 8
                         : length == 3 ? hundreds | tens << 8 | ones << 16
                                       : thousands | hundreds << 8 | tens << 16 | ones << 24;
    t.entry[v] = text | std::uint64_t{' '} << (8 * length) | length << 56;
  }
  return t;
}
inline constexpr Triples kTriples = makeTriples();

// The text of a number from 1000 on, or below 0, the first digits from the
// table and the others three at a time.
inline char* putDecimalBeyond(char* out, int value) {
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
  p += kTriples.entry[magnitude] >> 56;
  while (n > 0) {
    unsigned g = groups[--n];
    p[0] = (char)('0' + g / 100);
    p[1] = (char)('0' + g / 10 % 10);
    p[2] = (char)('0' + g % 10);
    p += 3;
  }
  return p;
}
}  // namespace decimal_detail

// The same from a table of the texts of 0 to 999: a width table's text is
// mostly numbers below 1000, and each is one look-up; others are written
// three digits at a time (see bench/README.md). Returns the end of the
// text; writes up to 12 bytes at out.
inline char* putDecimalText(char* out, int value) {
  using decimal_detail::kTriples;
  if ((unsigned)value < 1000) {
    std::memcpy(out, &kTriples.entry[value], 4);
    return out + (kTriples.entry[value] >> 56);
  }
  return decimal_detail::putDecimalBeyond(out, value);
}

// The text and a blank after it, as a width table's text has them: the
// table's entry holds the blank (see bench/README.md). The plain form is
// formatDecimalPlain and a blank, which the tests hold it to. Writes up to
// 13 bytes at out.
inline char* putDecimalAndBlank(char* out, int value) {
  using decimal_detail::kTriples;
  if ((unsigned)value < 1000) {
    std::memcpy(out, &kTriples.entry[value], 4);
    return out + (kTriples.entry[value] >> 56) + 1;
  }
  char* p = decimal_detail::putDecimalBeyond(out, value);
  *p = ' ';
  return p + 1;
}

// The text and the blank of a value below kTableDecimals, one look-up and
// no test: for a run of values known to be in the table (a width table's
// mostly are, see bench/README.md). The same bytes as putDecimalAndBlank,
// which the tests hold it to; writes 8 bytes at out.
inline char* putTableDecimalAndBlank(char* out, unsigned value) {
  std::uint64_t e = decimal_detail::kTriples.entry[value];
  std::memcpy(out, &e, 8);
  return out + (e >> 56) + 1;
}
