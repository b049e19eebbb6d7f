// Output built in memory before it is written: a conversion's result goes
// to its file in one go once it is complete. A text sink turns each line
// feed into CR LF, except one that directly follows a CR.
#pragma once

#include <cstddef>

#include "runtime/bytes.h"

struct Sink {
  Bytes bytes;
  bool text = false;
  bool lastWasCR = false;
};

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

// Room for n more bytes, to be filled in place and then taken with
// sinkTake; nothing written there is translated.
unsigned char* sinkSpace(Sink* s, std::size_t n);

// Takes n bytes filled in at sinkSpace.
inline void sinkTake(Sink* s, std::size_t n) {
  if (n == 0) return;
  s->bytes.size += n;
  s->lastWasCR = s->bytes.data[s->bytes.size - 1] == '\r';
}

// Replaces the byte at offset, which has been written.
inline void sinkPatch(Sink* s, std::size_t offset, int c) {
  s->bytes.data[offset] = (unsigned char)c;
}

// Empties the sink for a new result; the memory stays.
inline void sinkReset(Sink* s) {
  s->bytes.size = 0;
  s->lastWasCR = false;
}
