// Decimal text of numbers on the hot path of the PRF-to-text conversion: a
// width table has 256 numbers and a font line five, and a formatted print
// for each would cost more than the rest of the conversion. The results
// are exactly those of "%d" and "\%03d" (the tests compare every value).
#pragma once

#include <cstring>

// The text of every number below 1000, digits first and the length in the
// fourth byte: a width is one load and one store.
struct ShortDecimals {
  char text[1000][4] = {};
  constexpr ShortDecimals() {
    for (int v = 0; v < 1000; v++) {
      int length = v >= 100 ? 3 : v >= 10 ? 2 : 1;
      for (int k = length - 1, rest = v; k >= 0; k--, rest /= 10)
        text[v][k] = (char)('0' + rest % 10);
      text[v][3] = (char)length;
    }
  }
};
inline constexpr ShortDecimals kShortDecimals;

// "%d" of value into out (at least 12 bytes); returns the length. No
// terminator is written.
__attribute__((always_inline)) inline int formatDecimal(char* out, int value) {
  if (__builtin_expect((unsigned)value < 1000, 1)) {
    const char* t = kShortDecimals.text[value];
    std::memcpy(out, t, 4);  // the fourth byte is overwritten by what follows, or ignored
    return t[3];
  }
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = out;
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  if (value < 0) *p++ = '-';
  // Up to three digits, the usual width, straight.
  if (magnitude < 10) {
    *p++ = (char)('0' + magnitude);
    return (int)(p - out);
  }
  if (magnitude < 100) {
    *p++ = kPairs[magnitude * 2];
    *p++ = kPairs[magnitude * 2 + 1];
    return (int)(p - out);
  }
  if (magnitude < 1000) {
    unsigned pair = (magnitude % 100) * 2;
    *p++ = (char)('0' + magnitude / 100);
    *p++ = kPairs[pair];
    *p++ = kPairs[pair + 1];
    return (int)(p - out);
  }
  char digits[12];  // least significant first
  int n = 0;
  while (magnitude >= 100) {
    unsigned pair = (magnitude % 100) * 2;
    magnitude /= 100;
    digits[n++] = kPairs[pair + 1];
    digits[n++] = kPairs[pair];
  }
  if (magnitude >= 10) {
    digits[n++] = kPairs[magnitude * 2 + 1];
    digits[n++] = kPairs[magnitude * 2];
  } else {
    digits[n++] = (char)('0' + magnitude);
  }
  while (n > 0) *p++ = digits[--n];
  return (int)(p - out);
}

// The escape of every byte value: a backslash and three digits.
struct ByteEscapes {
  char text[256][4] = {};
  constexpr ByteEscapes() {
    for (int b = 0; b < 256; b++) {
      text[b][0] = '\\';
      text[b][1] = (char)('0' + b / 100);
      text[b][2] = (char)('0' + b / 10 % 10);
      text[b][3] = (char)('0' + b % 10);
    }
  }
};
inline constexpr ByteEscapes kByteEscapes;

// "\%03d" of a byte value (0..255) into out (4 bytes).
inline void formatByteEscape(char* out, int byte) {
  std::memcpy(out, kByteEscapes.text[byte & 0xFF], 4);
}
