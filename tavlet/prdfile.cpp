#include "tavlet/prdfile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/signals.h"
#include "tavlet/swap.h"

namespace {
constexpr char kExtension[] = ".prd";
constexpr std::size_t kExtensionLength = sizeof kExtension - 1;

bool endsInPrd(const char* name, std::size_t length) {
  return length >= kExtensionLength &&
         strncasecmp(name + length - kExtensionLength, kExtension, kExtensionLength) == 0;
}

// The word's two bytes in one write; the length written, or -1 with errno.
ssize_t putWord(int fd, unsigned value) {
  unsigned char bytes[2] = {(unsigned char)(value & 0xFF), (unsigned char)(value >> 8 & 0xFF)};
  ssize_t done;
  do done = pwrite(fd, bytes, sizeof bytes, (off_t)kSwapOffsetPos);
  while (done < 0 && errno == EINTR);
  return done;
}

// 0 when the word went whole and reached the disk; else errno, or 0 with
// *partial set when one byte went.
int putWordDurably(int fd, unsigned value, bool* partial) {
  *partial = false;
  ssize_t done = putWord(fd, value);
  if (done < 0) return errno;
  if (done != 2) {
    *partial = true;
    return 0;
  }
  return fsync(fd) == 0 ? 0 : errno;
}
}  // namespace

PrdOpen prdOpen(const char* name, std::size_t length, Input* file, int* error) {
  if (!endsInPrd(name, length)) return PrdOpen::notPrd;
  if (std::strlen(name) != length) {
    *error = EINVAL;  // no file name holds a zero byte
    return PrdOpen::cannotOpen;
  }
  struct stat seen;
  if (stat(name, &seen) != 0) {
    *error = errno;
    return PrdOpen::cannotOpen;
  }
  if (!S_ISREG(seen.st_mode)) return PrdOpen::notPrd;
  // Without waiting and without taking a terminal, should a FIFO or a
  // device have come in its place since.
  int fd = open(name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return PrdOpen::cannotOpen;
  }
  std::memset(&file->info, 0, sizeof file->info);
  if (fstat(fd, &file->info) != 0) {
    *error = errno;
    close(fd);
    return PrdOpen::cannotOpen;
  }
  if (!S_ISREG(file->info.st_mode) || file->info.st_dev != seen.st_dev ||
      file->info.st_ino != seen.st_ino) {
    close(fd);
    return PrdOpen::replaced;
  }
  file->fd = fd;
  return PrdOpen::opened;
}

WordWriteResult writeSwapWord(int fd, unsigned oldWord, unsigned newWord) {
  WordWriteResult r = {WordWrite::written, 0, 0, 0};
  signalsHold();
  r.signal = signalsTakeEnding();
  if (r.signal) {
    signalsRelease();
    r.outcome = WordWrite::signalled;
    return r;
  }
  bool partial;
  r.error = putWordDurably(fd, newWord, &partial);
  if (r.error != 0 || partial) {
    r.undoError = putWordDurably(fd, oldWord, &partial);
    r.outcome = r.undoError != 0 || partial ? WordWrite::notUndone : WordWrite::undone;
  }
  signalsRelease();
  return r;
}
