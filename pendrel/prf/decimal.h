// Decimal text of numbers on the hot path of the PRF-to-text conversion: a
// width table has 256 numbers, and a formatted print for each would cost
// more than the rest of the conversion. The results are exactly those of
// "%d" and "\%03d" (the tests compare every value).
#pragma once

// "%d" of value into out (at least 12 bytes); returns the length. No
// terminator is written.
inline int formatDecimal(char* out, int value) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[12];  // least significant first
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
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
  int length = 0;
  if (value < 0) out[length++] = '-';
  while (n > 0) out[length++] = digits[--n];
  return length;
}

// "\%03d" of a byte value (0..255) into out (4 bytes): a backslash and
// three digits.
inline void formatByteEscape(char* out, int byte) {
  out[0] = '\\';
  out[1] = (char)('0' + byte / 100);
  out[2] = (char)('0' + byte / 10 % 10);
  out[3] = (char)('0' + byte % 10);
}
