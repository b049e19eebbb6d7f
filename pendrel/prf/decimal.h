// Decimal text of numbers on the hot path of the PRF-to-text conversion: a
// width table has 256 numbers, and a formatted print for each would cost
// more than the rest of the conversion. The results are exactly those of
// "%d" and "\%03d" (the tests compare every value).
#pragma once

// "%d" of value into out (at least 12 bytes); returns the length. No
// terminator is written.
inline int formatDecimal(char* out, int value) {
  char digits[12];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  do {
    digits[n++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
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
