/*
 * Turns bytes into printable text one at a time: textFormEscapes decides, textFormOfByte writes
 * the form, and textFormOf strings the forms together until the next would not fit.
 */
#include "pendrel/printer/text_form.h"

#include <cstring>

bool textFormEscapes(unsigned char c, bool canon) {
  return c < 0x20 || c == 0x7F || (canon && c >= 0x80 && c <= 0x9F);
}

int textFormOfByte(char* out, unsigned char c, bool canon) {
  if (!textFormEscapes(c, canon)) {
    out[0] = (char)c;
    return 1;
  }
  out[0] = '\\';
  if (c == 0x1B) {
    out[1] = 'e';
    return 2;
  }
  out[1] = (char)('0' + c / 100);
  out[2] = (char)('0' + c / 10 % 10);
  out[3] = (char)('0' + c % 10);
  return 4;
}

std::size_t textFormOf(char* out, std::size_t capacity, const unsigned char* text, std::size_t n,
                       bool canon) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < n; i++) {
    char form[kTextFormMax];
    int k = textFormOfByte(form, text[i], canon);
    // Counting 1 for the terminator keeps the final write in bounds when capacity is at least 1.
    if (length + (std::size_t)k + 1 > capacity) break;
    std::memcpy(out + length, form, (std::size_t)k);
    length += (std::size_t)k;
  }
  out[length] = '\0';
  return length;
}
