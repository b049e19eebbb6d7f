#include "runtime/input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/wait.h"

bool inputOpen(Input* in, const char* name, bool forUpdate) {
  // Reading alone opens without waiting: a FIFO without a writer yet is
  // waited for in the first read, where Ctrl-C is acted on.
  int flags = forUpdate ? O_RDWR : O_RDONLY | O_NONBLOCK;
  int fd = open(name, flags | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int why = fstat(fd, &in->info) != 0 ? errno : S_ISDIR(in->info.st_mode) ? EISDIR : 0;
  if (why != 0) {
    close(fd);
    errno = why;
    return false;
  }
  in->fd = fd;
  return true;
}

ReadAll inputReadAll(Input* in, Bytes* out, std::size_t limit, int* error) {
  constexpr std::size_t kChunk = 65536;
  out->size = 0;
  // A file that tells its size gets room for all of it at once, and for
  // the read that finds its end.
  if (S_ISREG(in->info.st_mode) && in->info.st_size > 0) {
    std::size_t whole = (std::size_t)in->info.st_size < limit ? (std::size_t)in->info.st_size : limit;
    if (!bytesReserve(out, whole + 1)) return ReadAll::noMemory;
  }
  bool mayWait = inputMayWait(in);
  while (out->size <= limit) {
    std::size_t room = limit + 1 - out->size;
    if (out->size == out->capacity && !bytesReserve(out, room < kChunk ? room : kChunk))
      return ReadAll::noMemory;
    std::size_t want = out->capacity - out->size;
    if (want > room) want = room;
    long n = waitRead(in->fd, out->data + out->size, want, mayWait);
    if (n < 0) {
      *error = errno;
      return ReadAll::failed;
    }
    if (n == 0) return ReadAll::complete;
    out->size += (std::size_t)n;
    // A regular file that gave less than asked, and all that its size
    // said, is at its end: no read is needed to find it.
    if ((std::size_t)n < want && !mayWait && out->size == (std::size_t)in->info.st_size)
      return ReadAll::complete;
  }
  out->size = limit;
  return ReadAll::tooLong;
}

void inputClose(Input* in) {
  if (in->fd >= 0) close(in->fd);
  in->fd = -1;
}
