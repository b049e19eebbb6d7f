// Decimal text of the numbers the PRF-to-text conversion writes: the same
// bytes as "%d" and "\%03d" give, written straight into the text.
#pragma once

// "%d" of value into out (at least 11 bytes); returns the length. No
// terminator is written.
inline int formatDecimal(char* out, int value) {
  // Digits least significant first, then turned round.
  char digits[10];
  int n = 0;
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  do {
    digits[n++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* p = out;
  if (value < 0) *p++ = '-';
  while (n > 0) *p++ = digits[--n];
  return (int)(p - out);
}

// "\%03d" of a byte value (0..255) into out (4 bytes).
inline void formatByteEscape(char* out, int byte) {
  byte &= 0xFF;
  out[0] = '\\';
  out[1] = (char)('0' + byte / 100);
  out[2] = (char)('0' + byte / 10 % 10);
  out[3] = (char)('0' + byte % 10);
}
