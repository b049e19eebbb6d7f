// Decimal text of the numbers the text conversion writes: the same bytes
// as "%d" gives, written straight into the text.
#pragma once

// The number of decimal digits of v.
inline int decimalDigits(unsigned v) {
  int n = 1;
  for (unsigned limit = 10; n < 10 && v >= limit; limit *= 10) n++;
  return n;
}

// "%d" of value into out (at least 11 bytes); returns the length. No
// terminator is written.
inline int formatDecimal(char* out, int value) {
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  char* p = out;
  if (value < 0) *p++ = '-';
  int digits = decimalDigits(magnitude);
  for (char* q = p + digits; q > p; magnitude /= 10) *--q = (char)('0' + magnitude % 10);
  return (int)(p + digits - out);
}
