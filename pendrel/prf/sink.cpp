#include "pendrel/prf/sink.h"

#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/scan.h"
#include "runtime/exit.h"

namespace {
void reserve(Sink* s, std::size_t n) {
  if (bytesReserve(&s->bytes, n)) return;
  consolePrintf("No more room in memory for the output\n");
  programExit(1);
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
  if (n == 0) return;
  reserve(s, n);
  std::memcpy(s->bytes.data + s->bytes.size, bytes, n);
  s->bytes.size += n;
  s->lastWasCR = false;
}

void sinkPutText(Sink* s, const void* bytes, std::size_t n) {
  const unsigned char* p = (const unsigned char*)bytes;
  const unsigned char* end = p + n;
  while (p < end) {
    // A run without line ends goes as it is.
    const unsigned char* run = p;
    p = s->text ? p + findAny(p, (std::size_t)(end - p), '\n', '\r') : end;
    sinkPutPlain(s, run, (std::size_t)(p - run));
    if (p < end) sinkPutSlow(s, *p++);
  }
}

void sinkExpect(Sink* s, std::size_t n) { reserve(s, n); }

void sinkPatch(Sink* s, std::size_t offset, int c) { s->bytes.data[offset] = (unsigned char)c; }

void sinkReset(Sink* s) {
  s->bytes.size = 0;
  s->lastWasCR = false;
}

unsigned char* sinkSpace(Sink* s, std::size_t n) {
  reserve(s, n);
  return s->bytes.data + s->bytes.size;
}

void sinkPuts(Sink* s, const char* text) {
  while (*text) sinkPutc(s, (unsigned char)*text++);
}
