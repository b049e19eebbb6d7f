#include "pendrel/prf/sink.h"

#include <cstring>

#include "pendrel/console/console.h"
#include "runtime/exit.h"

namespace {
void reserve(Sink* s, std::size_t n) {
  if (!bytesReserve(&s->bytes, n)) {
    consolePrintf("No more room in memory for the output\n");
    programExit(1);
  }
}

void putRaw(Sink* s, int c) {
  reserve(s, 1);
  s->bytes.data[s->bytes.size++] = (unsigned char)c;
}
}  // namespace

void sinkPutSlow(Sink* s, int c) {
  c &= 0xFF;
  if (s->text) {
    if (c == '\n' && !s->lastWasCR) putRaw(s, '\r');
    s->lastWasCR = (c == '\r');
  }
  putRaw(s, c);
}

void sinkPutPlain(Sink* s, const void* bytes, std::size_t n) {
  reserve(s, n);
  std::memcpy(s->bytes.data + s->bytes.size, bytes, n);
  s->bytes.size += n;
  if (n > 0) s->lastWasCR = false;
}

void sinkPuts(Sink* s, const char* text) {
  while (*text) sinkPutc(s, (unsigned char)*text++);
}
