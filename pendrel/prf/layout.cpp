/*
 * Stores texts, counted strings and 16-bit runs in a sink; the word writers fill reserved space
 * before taking it.
 */
#include "pendrel/prf/layout.h"

#include <cstring>

void prfWriteText(Sink* out, const char* text) {
  sinkPutPlain(out, text, std::strlen(text) + 1);
}

void prfWriteCounted(Sink* out, const std::uint8_t* counted) {
  // The count byte goes too: count 3 writes 4 bytes.
  sinkPutPlain(out, counted, (std::size_t)counted[0] + 1);
}

void prfWriteWords(Sink* out, const std::int16_t* values, int n) {
  prfWordsToBytes(sinkSpace(out, 2 * (std::size_t)n), values, n);
  sinkTake(out, 2 * (std::size_t)n);
}

void prfWriteZeroWords(Sink* out, int n) {
  std::memset(sinkSpace(out, 2 * (std::size_t)n), 0, 2 * (std::size_t)n);
  sinkTake(out, 2 * (std::size_t)n);
}
