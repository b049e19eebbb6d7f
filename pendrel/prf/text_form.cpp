#include "pendrel/prf/text_form.h"

#include <cstring>

std::size_t textFormOf(char* out, std::size_t capacity, const unsigned char* text, std::size_t n,
                       TextForm form) {
  std::size_t length = 0;
  if (n < capacity / kTextFormMax) {  // room for every form
    for (std::size_t i = 0; i < n; i++) length += (std::size_t)textFormOfByte(out + length, text[i], form);
    out[length] = '\0';
    return length;
  }
  for (std::size_t i = 0; i < n; i++) {
    char one[kTextFormMax];
    int k = textFormOfByte(one, text[i], form);
    if (length + (std::size_t)k + 1 > capacity) break;
    std::memcpy(out + length, one, (std::size_t)k);
    length += (std::size_t)k;
  }
  out[length] = '\0';
  return length;
}
