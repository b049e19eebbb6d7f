#include "pendrel/prf/layout.h"

#include <cstring>

void prfWriteText(Stream* out, const char* text) {
  streamWrite(out, text, std::strlen(text) + 1);
}

void prfWriteCounted(Stream* out, const std::uint8_t* counted) {
  streamWrite(out, counted, (std::size_t)counted[0] + 1);
}

void prfPatchByte(Stream* out, long offset, int value) {
  if (streamSeek(out, offset)) streamPutc(out, value & 0xFF);
}
