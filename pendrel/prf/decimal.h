// Decimal text of the numbers the PRF-to-text conversion writes: the same
// bytes as "%d" and "\%03d" give, written straight into the text.
#pragma once

// The number of decimal digits of v.
inline int decimalDigits(unsigned v) {
  int n = 1;
  for (; v >= 10000; v /= 10000) n += 4;
  return v < 10 ? n : v < 100 ? n + 1 : v < 1000 ? n + 2 : n + 3;
}

// "%d" of value into out (at least 11 bytes); returns the length. No
// terminator is written.
inline int formatDecimal(char* out, int value) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  char* p = out;
  if (value < 0) *p++ = '-';
  // Up to three digits, the usual width, straight.
  if (magnitude < 10) {
    *p++ = (char)('0' + magnitude);
    return (int)(p - out);
  }
  if (magnitude < 1000) {
    if (magnitude >= 100) *p++ = (char)('0' + magnitude / 100);
    unsigned pair = (magnitude % 100) * 2;
    *p++ = kPairs[pair];
    *p++ = kPairs[pair + 1];
    return (int)(p - out);
  }
  int length = decimalDigits(magnitude);
  // Digits two at a time from the right.
  char* q = p + length;
  while (magnitude >= 100) {
    unsigned pair = (magnitude % 100) * 2;
    magnitude /= 100;
    *--q = kPairs[pair + 1];
    *--q = kPairs[pair];
  }
  if (magnitude >= 10) {
    *--q = kPairs[magnitude * 2 + 1];
    *--q = kPairs[magnitude * 2];
  } else {
    *--q = (char)('0' + magnitude);
  }
  return (int)(p + length - out);
}

// "\%03d" of a byte value (0..255) into out (4 bytes).
inline void formatByteEscape(char* out, int byte) {
  byte &= 0xFF;
  out[0] = '\\';
  out[1] = (char)('0' + byte / 100);
  out[2] = (char)('0' + byte / 10 % 10);
  out[3] = (char)('0' + byte % 10);
}
