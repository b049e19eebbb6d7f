#include "pendrel/prf/layout.h"

#include <cstring>

void prfWriteText(Sink* out, const char* text) {
  sinkPutPlain(out, text, std::strlen(text) + 1);
}

void prfWriteCounted(Sink* out, const std::uint8_t* counted) {
  sinkPutPlain(out, counted, (std::size_t)counted[0] + 1);
}
