#include "pendrel/prf/layout.h"

#include <cstring>

void prfWriteText(Sink* out, const char* text) {
  sinkPutPlain(out, text, std::strlen(text) + 1);
}

void prfWriteCounted(Sink* out, const std::uint8_t* counted) {
  sinkPutPlain(out, counted, (std::size_t)counted[0] + 1);
}

void prfWriteWords(Sink* out, const std::int16_t* values, int n) {
  unsigned char* p = sinkSpace(out, 2 * (std::size_t)n);
  for (int i = 0; i < n; i++) {
    std::uint16_t w = (std::uint16_t)values[i];
    p[2 * i] = (unsigned char)(w & 0xFF);
    p[2 * i + 1] = (unsigned char)(w >> 8);
  }
  sinkTake(out, 2 * (std::size_t)n);
}

void prfWriteZeroWords(Sink* out, int n) {
  std::memset(sinkSpace(out, 2 * (std::size_t)n), 0, 2 * (std::size_t)n);
  sinkTake(out, 2 * (std::size_t)n);
}
