/*
 * Appends bytes to a growing buffer, each write reserving its worst case before it stores
 * anything; lastWasCR carries a CR at the end of one call over to the next.
 */
#include "pendrel/prf/sink.h"

#include <cstring>

#include "runtime/line_ends.h"

namespace {
// A failure sticks: later calls return false without trying again until sinkReset clears the flag.
bool reserve(Sink* s, std::size_t n) {
  if (s->failed) return false;
  if (bytesReserve(&s->bytes, n)) return true;
  s->failed = true;
  return false;
}
}  // namespace

void sinkPutSlow(Sink* s, int c) {
  // Two bytes, since a line feed may become CR LF.
  if (!reserve(s, 2)) return;
  unsigned char* q = s->bytes.data + s->bytes.size;
  if (s->text && c == '\n') {
    s->bytes.size += putLineEnd(q, LineFeeds::kNotAfterCr, s->lastWasCR);
    s->lastWasCR = false;
    return;
  }
  *q = (unsigned char)c;
  s->bytes.size++;
  s->lastWasCR = s->text && c == '\r';
}

void sinkPutPlain(Sink* s, const void* bytes, std::size_t n) {
  // An empty piece must leave lastWasCR alone, as a CR before it still directly precedes the next
  // line feed.
  if (n == 0 || !reserve(s, n)) return;
  std::memcpy(s->bytes.data + s->bytes.size, bytes, n);
  s->bytes.size += n;
  s->lastWasCR = false;
}

void sinkPutText(Sink* s, const void* bytes, std::size_t n) {
  if (!s->text) return sinkPutPlain(s, bytes, n);
  // At worst every byte is a line feed: 3 of them can take 6 bytes.
  if (n == 0 || !reserve(s, 2 * n)) return;
  s->bytes.size += putCrLf(s->bytes.data + s->bytes.size, bytes, n, LineFeeds::kNotAfterCr,
                           &s->lastWasCR);
}

bool sinkExpect(Sink* s, std::size_t n) { return reserve(s, n); }

void sinkReset(Sink* s) {
  s->bytes.size = 0;
  s->lastWasCR = false;
  s->failed = false;
}

unsigned char* sinkSpaceSlow(Sink* s, std::size_t n) {
  if (!reserve(s, n)) return nullptr;
  return s->bytes.data + s->bytes.size;
}

void sinkPuts(Sink* s, const char* text) { sinkPutText(s, text, std::strlen(text)); }
