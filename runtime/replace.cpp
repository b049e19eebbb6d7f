#include "runtime/replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/bytes.h"
#include "runtime/lock.h"
#include "runtime/signals.h"
#include "runtime/wait.h"

namespace {
constexpr int kMaxLinks = 40;  // as the system follows them
constexpr int kFifoRetryMs = 50;
constexpr char kShortTempName[] = ".pendrel.";

// The temporary file's name while it has one, so that an end of the
// program, a fatal signal included, can remove it. It changes only while
// the signals that end the program are held back, so their cleanup never
// meets a name that is half written, another program's, or renamed.
char pendingTemp[kTargetPathCapacity];

void removePendingTemp() {
  if (pendingTemp[0] != '\0') unlink(pendingTemp);
}

// The directory part of path ("." when there is none), with a slash.
void directoryOf(const char* path, char* dir, std::size_t capacity) {
  const char* slash = std::strrchr(path, '/');
  if (!slash)
    std::snprintf(dir, capacity, "./");
  else
    std::snprintf(dir, capacity, "%.*s", (int)(slash - path + 1), path);
}

// Follows name through its symbolic links to the file they end at, which
// need not exist: *end is that file's lstat, and *missing is 0, or why it
// could not be looked at.
bool followLinks(const char* name, char* out, struct stat* end, int* missing) {
  if (std::snprintf(out, kTargetPathCapacity, "%s", name) >= (int)kTargetPathCapacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  for (int i = 0; i < kMaxLinks; i++) {
    if (lstat(out, end) != 0) {
      *missing = errno;
      return true;
    }
    *missing = 0;
    if (!S_ISLNK(end->st_mode)) return true;
    char link[kTargetPathCapacity];
    ssize_t n = readlink(out, link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = '\0';
    char dir[kTargetPathCapacity];
    directoryOf(out, dir, sizeof dir);
    int len = link[0] == '/' ? std::snprintf(out, kTargetPathCapacity, "%s", link)
                             : std::snprintf(out, kTargetPathCapacity, "%s%s", dir, link);
    if (len >= (int)kTargetPathCapacity) {
      errno = ENAMETOOLONG;
      return false;
    }
  }
  errno = ELOOP;
  return false;
}

// Closes fd, keeping the errno of a failure before it.
bool closeKeepingError(int fd, bool ok) {
  int saved = errno;
  if (close(fd) != 0 && ok) return false;
  errno = saved;
  return ok;
}

// All n bytes at offset at; false, with errno set, when any did not go.
bool writeAt(int fd, const unsigned char* p, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t done = pwrite(fd, p, n, at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    p += done;
    n -= (std::size_t)done;
    at += done;
  }
  return true;
}

bool readAt(int fd, unsigned char* p, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t got = pread(fd, p, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // shorter than it was a moment ago
      return false;
    }
    p += got;
    n -= (std::size_t)got;
    at += got;
  }
  return true;
}

// A cut at the old end: gives back what a reservation took past it, and
// changes nothing else.
void cutToOldEnd(int fd, const struct stat& st) {
  if (ftruncate(fd, st.st_size) != 0) return;  // nothing more can be done
}

// Where the file system reserves nothing: whether its free space holds
// what the new bytes need beyond the file's blocks. A file system that
// tells nothing is left to the write.
bool freeSpaceFor(int fd, const struct stat& st, std::size_t n) {
  struct statvfs fs;
  if (fstatvfs(fd, &fs) != 0) return true;
  unsigned long long held = (unsigned long long)st.st_blocks * 512;
  if (n <= held) return true;
  unsigned long long blocks = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
  if (n - held <= blocks * fs.f_frsize) return true;
  errno = ENOSPC;
  return false;
}

// Makes sure that n bytes can be written over the file from its start:
// within the file-size limit, and with the room reserved. False, with
// errno set and the file as it was, when they cannot.
bool makeRoom(int fd, const struct stat& st, std::size_t n) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      n > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  if (n == 0) return true;
  // The size stays as it is, so a reservation that fails shows nothing.
  int r;
  do r = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)n);
  while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  int why = errno;
  if (why == EOPNOTSUPP || why == ENOSYS) return freeSpaceFor(fd, st, n);
  cutToOldEnd(fd, st);
  errno = why;
  return false;
}

// A regular file that must keep its inode, under its lock: nothing is
// written unless the room is sure; the old bytes are kept until the new
// ones are on the disk, and put back (the size too) when that fails. The
// new size is set right after the new bytes, so that the file is never a
// shorter text followed by old bytes for longer than the writing takes.
bool writeRegularInPlace(FileTarget* t, const unsigned char* bytes, std::size_t n) {
  int fd = open(t->path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The size and the bytes that an undo puts back are those read under the
  // lock, never another run's.
  if (!lockTake(fd, LockKind::kExclusive, t->lock) || fstat(fd, &st) != 0 ||
      !makeRoom(fd, st, n))
    return closeKeepingError(fd, false);
  std::size_t oldSize = (std::size_t)st.st_size;
  Bytes old;
  if (!bytesReserve(&old, oldSize) || !readAt(fd, old.data, oldSize, 0)) {
    int why = old.capacity >= oldSize ? errno : ENOMEM;
    cutToOldEnd(fd, st);
    bytesFree(&old);
    errno = why;
    return closeKeepingError(fd, false);
  }
  signalsHold();
  // The commit point: a signal that came so far ends the run with the file
  // as it was.
  if (int sig = signalsTakeEnding()) {
    cutToOldEnd(fd, st);
    signalsRelease();
    bytesFree(&old);
    close(fd);
    waitEndBySignal(sig);
  }
  bool ok = writeAt(fd, bytes, n, 0) && (n >= oldSize || ftruncate(fd, (off_t)n) == 0) &&
            fsync(fd) == 0;
  if (!ok) {
    int why = errno;
    errno = 0;
    if (!writeAt(fd, old.data, oldSize, 0) || ftruncate(fd, st.st_size) != 0 || fsync(fd) != 0)
      t->undoError = errno ? errno : EIO;
    errno = why;
  }
  signalsRelease();
  bytesFree(&old);
  if (!ok) return closeKeepingError(fd, false);
  // The new bytes are on the disk whatever close says.
  if (close(fd) != 0) t->closeError = errno;
  return true;
}

// A FIFO opens for writing only once a reader has come; the wait is one
// in which Ctrl-C ends the program.
int openDevice(const char* path, bool fifo) {
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  if (!fifo) return open(path, flags);
  for (;;) {
    int fd = open(path, flags | O_NONBLOCK);
    if (fd >= 0) return fd;  // left non-blocking: the writes wait breakably
    if (errno != ENXIO) return -1;
    waitPause(kFifoRetryMs);
  }
}

// A FIFO or a device: opened once, and given the bytes once.
bool writeDevice(const FileTarget* t, const unsigned char* bytes, std::size_t n) {
  int fd = openDevice(t->path, S_ISFIFO(t->old.st_mode));
  if (fd < 0) return false;
  return closeKeepingError(fd, waitWriteAll(fd, bytes, n, true));
}

// The name of the temporary file beside path, into out: the file's own
// name in it where that makes no name too long for the system, and six X's
// for mkostemps to fill. False, with errno set, when not even the short one
// fits in the path.
bool tempTemplate(const char* path, char* out) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  bool ownName = std::strlen(base) + 8 <= NAME_MAX;
  int length = ownName ? std::snprintf(out, kTargetPathCapacity, "%.*s.%s.XXXXXX",
                                       (int)(base - path), path, base)
                       : std::snprintf(out, kTargetPathCapacity, "%.*s%sXXXXXX",
                                       (int)(base - path), path, kShortTempName);
  if (length >= 0 && length < (int)kTargetPathCapacity) return true;
  out[0] = '\0';
  errno = ENAMETOOLONG;
  return false;
}

// Creates the temporary file under pendingTemp; -1 when it cannot. Called
// with the ending signals held back.
int createTemp(const FileTarget* t) {
  if (!tempTemplate(t->path, pendingTemp)) return -1;
  int fd = mkostemps(pendingTemp, 0, O_CLOEXEC);
  if (fd < 0) pendingTemp[0] = '\0';
  return fd;
}

// The old file's owner and mode for the new one; a new file gets the mode
// the umask gives a file made with 0666.
bool takeOver(const FileTarget* t, int fd) {
  if (!t->exists) {
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
  }
  if (geteuid() == 0 && fchown(fd, t->old.st_uid, t->old.st_gid) != 0) return false;
  return fchmod(fd, t->old.st_mode & 07777) == 0;
}

bool replaceFile(const FileTarget* t, const unsigned char* bytes, std::size_t n) {
  signalsAddCleanup(removePendingTemp);
  signalsHold();
  int fd = createTemp(t);
  signalsRelease();
  if (fd < 0) return false;
  bool ok = takeOver(t, fd) && waitWriteAll(fd, bytes, n, false) && fsync(fd) == 0;
  // A close that fails may have lost bytes: the temporary is no copy.
  ok = closeKeepingError(fd, ok);
  int why = errno;
  signalsHold();
  int sig = ok ? signalsTakeEnding() : 0;
  if (ok && !sig && rename(pendingTemp, t->path) != 0) {
    ok = false;
    why = errno;
  }
  if (!ok || sig) unlink(pendingTemp);
  pendingTemp[0] = '\0';
  signalsRelease();
  // Before the rename, the old file stays.
  if (sig) waitEndBySignal(sig);
  errno = why;
  return ok;
}
}  // namespace

bool targetPrepare(FileTarget* t, const char* name) {
  int missing;
  if (!followLinks(name, t->path, &t->old, &missing)) return false;
  t->lock = LockWait{0, name, nullptr};
  t->undoError = 0;
  t->closeError = 0;
  char dir[kTargetPathCapacity];
  directoryOf(t->path, dir, sizeof dir);
  bool dirWritable = faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) == 0;
  int dirError = dirWritable ? 0 : errno;
  t->exists = missing == 0;
  if (!t->exists) {
    errno = missing != ENOENT ? missing : dirError;
    t->inPlace = false;
    return missing == ENOENT && dirWritable;
  }
  if (S_ISDIR(t->old.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!S_ISREG(t->old.st_mode)) {
    t->inPlace = true;
    return faccessat(AT_FDCWD, t->path, W_OK, AT_EACCESS) == 0;
  }
  // Replacing would part the links, or change the owner, or is not
  // allowed by the directory: the file keeps its inode.
  bool owned = geteuid() == 0 || t->old.st_uid == geteuid();
  t->inPlace = t->old.st_nlink > 1 || !dirWritable || !owned;
  // In place, the old bytes are read first, to be put back if need be.
  return faccessat(AT_FDCWD, t->path, t->inPlace ? R_OK | W_OK : W_OK, AT_EACCESS) == 0;
}

bool targetWrite(FileTarget* t, const void* bytes, std::size_t n) {
  const unsigned char* p = (const unsigned char*)bytes;
  t->undoError = 0;
  t->closeError = 0;
  if (!t->inPlace) return replaceFile(t, p, n);
  return S_ISREG(t->old.st_mode) ? writeRegularInPlace(t, p, n) : writeDevice(t, p, n);
}

bool isSameFile(const struct stat* st, const char* name) {
  struct stat other;
  return stat(name, &other) == 0 && other.st_dev == st->st_dev && other.st_ino == st->st_ino;
}
