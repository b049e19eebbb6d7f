#include "pendrel/prf/sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/scan.h"
#include "runtime/exit.h"
#include "runtime/wait.h"

namespace {
// Small enough that a result going to a file costs a few pages of memory,
// large enough that it takes a handful of writes.
constexpr std::size_t kWindowBytes = 16384;

void failed(Sink* s) {
  if (s->error == 0) s->error = errno ? errno : EIO;
}

void grow(Sink* s, std::size_t n) {
  if (!bytesReserve(&s->bytes, n)) {
    consolePrintf("No more room in memory for the output\n");
    programExit(1);
  }
}

void reserve(Sink* s, std::size_t n) {
  Bytes& b = s->bytes;
  if (b.capacity - b.size >= n) return;
  if (s->fd < 0) return grow(s, n);
  sinkFlush(s);
  grow(s, n > kWindowBytes ? n : kWindowBytes);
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

void sinkDrainTo(Sink* s, int fd) {
  s->fd = fd;
  s->drained = 0;
  s->error = 0;
  s->bytes.size = 0;
}

bool sinkFlush(Sink* s) {
  Bytes& b = s->bytes;
  // After a failed write the result is lost anyway; what follows is only
  // counted, so that the conversion and its messages go on as before.
  if (s->fd >= 0 && b.size > 0) {
    if (s->error == 0 && !waitWriteAll(s->fd, b.data, b.size, false)) failed(s);
    s->drained += b.size;
    b.size = 0;
  }
  return s->error == 0;
}

void sinkExpect(Sink* s, std::size_t n) {
  if (s->fd < 0) reserve(s, n);
}

void sinkPatch(Sink* s, std::size_t offset, int c) {
  if (offset >= s->drained) {
    s->bytes.data[offset - s->drained] = (unsigned char)c;
    return;
  }
  unsigned char byte = (unsigned char)c;
  if (s->error == 0 && pwrite(s->fd, &byte, 1, (off_t)offset) != 1) failed(s);
}

void sinkReset(Sink* s) {
  s->bytes.size = 0;
  s->lastWasCR = false;
  if (s->fd < 0 || s->drained == 0) return;
  s->drained = 0;
  s->error = 0;  // the new result starts on an empty file
  if (ftruncate(s->fd, 0) != 0 || lseek(s->fd, 0, SEEK_SET) != 0) failed(s);
}

unsigned char* sinkSpace(Sink* s, std::size_t n) {
  reserve(s, n);
  return s->bytes.data + s->bytes.size;
}

void sinkPuts(Sink* s, const char* text) {
  while (*text) sinkPutc(s, (unsigned char)*text++);
}
