// A conversion's output: built in memory, or, when it drains into a file
// (a temporary one that becomes the result only once it is complete),
// passed on through a small window of memory. A text sink turns each line
// feed into CR LF, except one that directly follows a CR.
#pragma once

#include <cstddef>

#include "runtime/bytes.h"

struct Sink {
  Bytes bytes;  // everything, or what the window holds
  bool text = false;
  bool lastWasCR = false;
  int fd = -1;  // where a full window goes; -1 when all is kept in memory
  std::size_t drained = 0;  // bytes already written to fd
  int error = 0;  // errno of the first write to fd that failed; later bytes are dropped
};

// From now on the sink passes its bytes on to fd, which is empty.
void sinkDrainTo(Sink* s, int fd);

// Writes out what the window holds; false (error set) when a write to fd
// has failed.
bool sinkFlush(Sink* s);

// Bytes put so far.
inline std::size_t sinkOffset(const Sink* s) { return s->drained + s->bytes.size; }

// A result of about n bytes is coming: room for it at once when it is kept
// in memory.
void sinkExpect(Sink* s, std::size_t n);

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
void sinkPatch(Sink* s, std::size_t offset, int c);

// Empties the sink for a new result; the memory stays.
void sinkReset(Sink* s);
