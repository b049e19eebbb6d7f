// A conversion's output, built whole in memory and written only once it is
// complete. A text sink writes each line feed as the PRT text stream does
// (runtime/line_ends.h): CR LF, except one that directly follows a CR.
// When memory runs out the sink takes nothing more and says so in failed.
#pragma once

#include <cstddef>

#include "runtime/bytes.h"

struct Sink {
  Bytes bytes;
  bool text = false;
  bool lastWasCR = false;
  bool failed = false;  // memory ran out: bytes were dropped
};

// A result of about n bytes is coming: room for it at once. False when
// there is none.
bool sinkExpect(Sink* s, std::size_t n);

void sinkPutSlow(Sink* s, int c);  // the slow path of sinkPutc

// Writes the low 8 bits.
inline void sinkPutc(Sink* s, int c) {
  c &= 0xFF;
  Bytes& b = s->bytes;
  if (b.size < b.capacity && c != '\n' && c != '\r') {
    b.data[b.size++] = (unsigned char)c;
    s->lastWasCR = false;
  } else {
    sinkPutSlow(s, c);
  }
}

// Bytes that hold no CR or LF (digits, say), or any bytes of a binary
// sink: nothing to translate.
void sinkPutPlain(Sink* s, const void* bytes, std::size_t n);

void sinkPuts(Sink* s, const char* text);

// Bytes of a text, each line feed translated as sinkPutc does it.
void sinkPutText(Sink* s, const void* bytes, std::size_t n);

unsigned char* sinkSpaceSlow(Sink* s, std::size_t n);  // the slow path of sinkSpace

// Room for n more bytes, to be filled in place and then taken with
// sinkTake; nothing written there is translated, so it must hold no line
// end but in the sink's own form, and end in no CR. nullptr when there is
// no room.
inline unsigned char* sinkSpace(Sink* s, std::size_t n) {
  Bytes& b = s->bytes;
  if (b.capacity - b.size >= n && !s->failed) return b.data + b.size;
  return sinkSpaceSlow(s, n);
}

// Takes n bytes filled in at sinkSpace.
inline void sinkTake(Sink* s, std::size_t n) {
  if (n == 0) return;
  s->bytes.size += n;
  s->lastWasCR = false;
}

// Empties the sink for a new result; the memory stays.
void sinkReset(Sink* s);
