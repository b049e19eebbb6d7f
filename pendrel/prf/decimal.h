// Decimal text of the numbers the text conversion writes: the same bytes
// as "%d" gives, written straight into the text.
#pragma once

// "%d" of value into out (at least 11 bytes); returns the length. No
// terminator is written.
inline int formatDecimal(char* out, int value) {
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  char digits[10];
  int n = 0;
  do {
    digits[n++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* p = out;
  if (value < 0) *p++ = '-';
  while (n > 0) *p++ = digits[--n];
  return (int)(p - out);
}
