#include "runtime/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/exit.h"
#include "runtime/wait.h"

namespace {
constexpr int kMaxStreams = 16;
Stream table[kMaxStreams];
unsigned char buffers[kMaxStreams][kStreamBufferBytes];
bool inUse[kMaxStreams];

void closeAll();

// mayWait: not a regular file, so a transfer can wait.
Stream* claim(int fd, std::FILE* fp, const char* name, bool textOut, bool mayWait) {
  exitAddStep(closeAll);
  for (int i = 0; i < kMaxStreams; i++) {
    if (inUse[i]) continue;
    inUse[i] = true;
    Stream* s = &table[i];
    s->buffer = buffers[i];
    s->readPos = s->readEnd = 0;
    s->writePos = s->writeEnd = 0;
    s->pushedBack = -1;
    s->atEnd = false;
    s->textOut = textOut;
    s->lastWasCR = false;
    s->failed = false;
    s->readError = 0;
    s->fd = fd;
    s->fp = fp;
    s->mayWait = mayWait;
    s->infoKnown = false;
    std::snprintf(s->name, sizeof s->name, "%s", name ? name : "");
    return s;
  }
  return nullptr;
}

bool writeAll(Stream* s, const unsigned char* p, std::size_t n) {
  if (s->fp) {
    // Byte by byte: a stdio stream that fails stops at the failing byte.
    for (std::size_t i = 0; i < n; i++)
      if (std::putc(p[i], s->fp) == EOF) return false;
    return !std::ferror(s->fp);
  }
  return waitWriteAll(s->fd, p, n, s->mayWait);
}

bool flushWrites(Stream* s) {
  bool ok = true;
  if (s->writePos > 0 && !writeAll(s, s->buffer, s->writePos)) {
    s->failed = true;
    ok = false;
  }
  s->writePos = s->writeEnd = 0;
  return ok;
}

bool seekTo(Stream* s, long offset, int whence) {
  if (s->fp) return std::fseek(s->fp, offset, whence) == 0;
  return lseek(s->fd, offset, whence) >= 0;
}

// Leaves reading: the file position goes back over what was read ahead,
// a pushed-back byte included.
void dropReadAhead(Stream* s) {
  long ahead = (long)(s->readEnd - s->readPos) + (s->pushedBack >= 0 ? 1 : 0);
  if (ahead > 0 && !seekTo(s, -ahead, SEEK_CUR)) s->failed = true;
  s->readPos = s->readEnd = 0;
  s->pushedBack = -1;
}

void putRaw(Stream* s, int c) {
  if (s->writePos >= s->writeEnd) {
    if (s->readEnd > 0 || s->pushedBack >= 0) dropReadAhead(s);
    if (s->writePos > 0) flushWrites(s);
    s->writeEnd = kStreamBufferBytes;
  }
  s->buffer[s->writePos++] = (unsigned char)c;
}
}  // namespace

Stream* streamOpen(const char* name, const char* mode, bool textOut) {
  int flags;
  if (std::strcmp(mode, "r") == 0)
    flags = O_RDONLY;
  else if (std::strcmp(mode, "w") == 0)
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (std::strcmp(mode, "r+") == 0)
    flags = O_RDWR;
  else if (std::strcmp(mode, "w+") == 0)
    flags = O_RDWR | O_CREAT | O_TRUNC;
  else
    return nullptr;
  // Reading opens without waiting: a FIFO without a writer yet is waited
  // for in the first read, where Ctrl-C is acted on.
  if (flags == O_RDONLY) flags |= O_NONBLOCK;
  int fd = open(name, flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  Stream* s = claim(fd, nullptr, name, textOut, !known || !S_ISREG(st.st_mode));
  if (!s) {
    close(fd);
    return nullptr;
  }
  s->infoKnown = known;
  s->info = st;
  return s;
}

Stream* streamAdopt(std::FILE* fp, const char* name, bool textOut) {
  if (!fp) return nullptr;
  return claim(-1, fp, name, textOut, false);
}

namespace {
// One read of at most n bytes: > 0 bytes, 0 at the end, -1 when the read
// failed (recorded as the stream's read error). Ctrl-C is acted on here,
// so an endless input ends at the first one.
ssize_t readSome(Stream* s, unsigned char* p, std::size_t n) {
  ssize_t got;
  if (s->fp) {
    got = (ssize_t)std::fread(p, 1, n, s->fp);
    if (got == 0 && std::ferror(s->fp)) {
      s->readError = errno ? errno : EIO;
      got = -1;
    }
  } else {
    got = (ssize_t)waitRead(s->fd, p, n, s->mayWait);
    if (got < 0) s->readError = errno;
  }
  waitCheckBreak();
  return got;
}
}  // namespace

int streamFill(Stream* s) {
  if (s->pushedBack >= 0) {
    int c = s->pushedBack;
    s->pushedBack = -1;
    return c;
  }
  if (s->atEnd) return -1;
  if (s->writePos > 0 || s->writeEnd > 0) flushWrites(s);
  ssize_t n = readSome(s, s->buffer, kStreamBufferBytes);
  if (n <= 0) {
    s->readPos = s->readEnd = 0;
    s->atEnd = true;
    return -1;
  }
  s->readPos = 1;
  s->readEnd = (std::size_t)n;
  return s->buffer[0];
}

ReadAll streamReadAll(Stream* s, Bytes* out, std::size_t limit, bool mayMap) {
  constexpr std::size_t kChunk = 65536;
  // Below this a copy costs less than a mapping.
  constexpr std::size_t kMapAtLeast = 32768;
  // The file mapped there before, unchanged since (a second pass over
  // it): the mapping still shows its bytes.
  if (mayMap && s->infoKnown && s->pushedBack < 0 && s->readPos == s->readEnd &&
      (std::size_t)s->info.st_size <= limit && bytesMapsUnchanged(out, s->info) &&
      lseek(s->fd, 0, SEEK_CUR) == 0) {
    s->atEnd = true;
    return ReadAll::complete;
  }
  if (out->mapping >= 0) bytesFree(out);
  out->size = 0;
  // What was read ahead or pushed back comes first.
  while (s->pushedBack >= 0 || s->readPos < s->readEnd) {
    if (!bytesReserve(out, 1)) return ReadAll::noMemory;
    out->data[out->size++] = (unsigned char)streamGetc(s);
  }
  // A file that tells its size gets room for all of it at once (and for
  // the read that finds its end), rather than growing by copies.
  struct stat st;
  if (s->infoKnown)
    st = s->info;
  else if (s->fd < 0 || fstat(s->fd, &st) != 0)
    st.st_mode = 0;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    // A large file read from its start is mapped rather than copied.
    if (mayMap && out->size == 0 && (std::size_t)st.st_size >= kMapAtLeast &&
        (std::size_t)st.st_size <= limit && lseek(s->fd, 0, SEEK_CUR) == 0 &&
        bytesMapFile(out, s->fd, st)) {
      s->atEnd = true;
      return ReadAll::complete;
    }
    std::size_t whole = (std::size_t)st.st_size < limit ? (std::size_t)st.st_size : limit;
    if (whole + 1 > out->size && !bytesReserve(out, whole + 1 - out->size))
      return ReadAll::noMemory;
  }
  while (!s->atEnd && out->size <= limit) {
    std::size_t room = limit + 1 - out->size;  // a byte past the limit tells a longer input
    if (out->size == out->capacity && !bytesReserve(out, room < kChunk ? room : kChunk))
      return ReadAll::noMemory;
    std::size_t want = out->capacity - out->size;
    ssize_t n = readSome(s, out->data + out->size, want < room ? want : room);
    if (n <= 0)
      s->atEnd = true;
    else
      out->size += (std::size_t)n;
  }
  if (s->readError) return ReadAll::failed;
  if (out->size > limit) {
    out->size = limit;
    return ReadAll::tooLong;
  }
  return ReadAll::complete;
}

void streamPutSlow(Stream* s, int c) {
  c &= 0xFF;
  if (s->textOut) {
    if (c == '\n' && !s->lastWasCR) putRaw(s, '\r');
    s->lastWasCR = (c == '\r');
  }
  putRaw(s, c);
}

void streamPuts(Stream* s, const char* text) {
  while (*text) streamPutc(s, (unsigned char)*text++);
}

void streamWrite(Stream* s, const void* bytes, std::size_t n) {
  const unsigned char* p = (const unsigned char*)bytes;
  if (s->textOut) {
    for (std::size_t i = 0; i < n; i++) streamPutc(s, p[i]);
    return;
  }
  while (n > 0) {
    if (s->writePos >= s->writeEnd) {
      putRaw(s, *p++);  // makes room, and leaves reading if need be
      n--;
      continue;
    }
    std::size_t room = s->writeEnd - s->writePos;
    std::size_t chunk = n < room ? n : room;
    std::memcpy(s->buffer + s->writePos, p, chunk);
    s->writePos += chunk;
    p += chunk;
    n -= chunk;
  }
}

bool streamFlush(Stream* s) {
  bool ok = flushWrites(s);
  if (s->fp && std::fflush(s->fp) != 0) s->failed = true;
  return ok && !s->failed;
}

bool streamSeek(Stream* s, long offset) {
  if (!flushWrites(s)) return false;
  s->readPos = s->readEnd = 0;
  s->pushedBack = -1;
  s->atEnd = false;
  if (!seekTo(s, offset, SEEK_SET)) {
    s->failed = true;
    return false;
  }
  return true;
}

bool streamClose(Stream* s) {
  bool ok = flushWrites(s) && !s->failed;
  if (s->fp) {
    if (std::ferror(s->fp)) ok = false;
    if (std::fclose(s->fp) != 0) ok = false;
  } else if (close(s->fd) != 0) {
    ok = false;
  }
  inUse[s - table] = false;
  return ok;
}

namespace {
// At the end of the program every stream still open is written out.
void closeAll() {
  for (int i = 0; i < kMaxStreams; i++)
    if (inUse[i]) streamClose(&table[i]);
}
}  // namespace
