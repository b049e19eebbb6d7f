#include "runtime/replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/signals.h"
#include "runtime/wait.h"

namespace {
constexpr int kMaxLinks = 40;  // as the system follows them
constexpr int kFifoRetryMs = 50;

// The temporary file's name while it has one, so that an end of the
// program, a fatal signal included, can remove it.
char pendingTemp[kTargetPathCapacity];

// What the system may refuse, refused on purpose by tests.
TargetRefusal refusal = TargetRefusal::none;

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

// A FIFO opens for writing only once a reader has come; the wait is one
// in which Ctrl-C ends the program.
int openInPlace(const char* path, bool fifo) {
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  if (!fifo) return open(path, flags);
  for (;;) {
    int fd = open(path, flags | O_NONBLOCK);
    if (fd >= 0) return fd;  // left non-blocking: the writes wait breakably
    if (errno != ENXIO) return -1;
    waitPause(kFifoRetryMs);
  }
}

bool writeInPlace(const FileTarget* t, const unsigned char* bytes, std::size_t n) {
  bool regular = S_ISREG(t->old.st_mode);
  int fd = openInPlace(t->path, S_ISFIFO(t->old.st_mode));
  if (fd < 0) return false;
  // Over the old bytes first, then cut: a disk that fills up can only meet
  // the part past the old end.
  bool ok = waitWriteAll(fd, bytes, n, !regular) &&
            (!regular || (ftruncate(fd, (off_t)n) == 0 && fsync(fd) == 0));
  return closeKeepingError(fd, ok);
}

// A name for the temporary file beside path that no file has yet: the
// file's own name in it where there is room. False, with errno set, when
// not even a short one fits.
bool tempName(const char* path, char* out, unsigned attempt) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash ? slash + 1 : path;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)now.tv_sec ^ (unsigned)now.tv_nsec ^
                  attempt * 40503u;
  int length = std::snprintf(out, kTargetPathCapacity, "%.*s.%s.%06x", (int)(base - path), path,
                             base, seed & 0xFFFFFF);
  if (length >= 0 && length < (int)kTargetPathCapacity) return true;
  length = std::snprintf(out, kTargetPathCapacity, "%.*s.%06x", (int)(base - path), path,
                         seed & 0xFFFFFF);
  if (length >= 0 && length < (int)kTargetPathCapacity) return true;
  out[0] = '\0';
  errno = ENAMETOOLONG;
  return false;
}

// The old file's owner and mode for the new one; a new file keeps the
// mode the umask gives it.
bool takeOver(const FileTarget* t, int fd) {
  if (!t->exists) return true;
  if (geteuid() == 0 && fchown(fd, t->old.st_uid, t->old.st_gid) != 0) return false;
  return fchmod(fd, t->old.st_mode & 07777) == 0;
}

void dropPendingTemp() {
  if (pendingTemp[0] == '\0') return;
  int saved = errno;
  unlink(pendingTemp);
  pendingTemp[0] = '\0';
  errno = saved;
}

// A temporary file beside the target: without a name (O_TMPFILE) when
// named is false, else under pendingTemp. -1 on failure. Read as well as
// written, so that its bytes can move to a named one.
int openTemp(const FileTarget* t, bool named) {
  if (!named && refusal == TargetRefusal::unnamedFiles) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (!named) {
    char dir[kTargetPathCapacity];
    directoryOf(t->path, dir, sizeof dir);
    return open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  }
  for (unsigned attempt = 0;; attempt++) {
    if (!tempName(t->path, pendingTemp, attempt)) return -1;
    int fd = open(pendingTemp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 100) {
      pendingTemp[0] = '\0';
      return -1;
    }
  }
}

// Gives an unnamed temporary file a name beside the target.
bool nameTemp(const FileTarget* t, int fd) {
  if (refusal == TargetRefusal::namingUnnamedFiles) {
    errno = EPERM;
    return false;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  // Straight from the descriptor where the system allows it (root, or a
  // recent kernel), which spares the walk through /proc.
  bool direct = true;
  for (unsigned attempt = 0;; attempt++) {
    if (!tempName(t->path, pendingTemp, attempt)) return false;
    if (direct && linkat(fd, "", AT_FDCWD, pendingTemp, AT_EMPTY_PATH) == 0) return true;
    if (direct && errno != EEXIST) direct = false;
    if (!direct && linkat(AT_FDCWD, self, AT_FDCWD, pendingTemp, AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST || attempt > 100) {
      pendingTemp[0] = '\0';
      return false;
    }
  }
}

// Closes and removes the temporary file; false, keeping errno.
bool abandonTemp(int fd) {
  int saved = errno;
  signalsHold();
  dropPendingTemp();
  signalsRelease();
  close(fd);
  errno = saved;
  return false;
}

// Every byte of from, from its start, onto the end of to.
bool copyAll(int from, int to) {
  unsigned char buf[8192];
  for (off_t at = 0;;) {
    ssize_t n = pread(from, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!waitWriteAll(to, buf, (std::size_t)n, false)) return false;
    at += n;
  }
}

bool replace(const FileTarget* t, const unsigned char* bytes, std::size_t n) {
  int fd = targetOpen(t);
  if (fd < 0) return false;
  if (!waitWriteAll(fd, bytes, n, false)) return abandonTemp(fd);
  return targetCommit(t, fd);
}
}  // namespace

// pendingTemp changes only while the signals that end the program are held
// back, so their cleanup never meets a name that is half written, another
// program's, or already renamed.
int targetOpen(const FileTarget* t) {
  signalsAddCleanup(removePendingTemp);
  // Unnamed until complete where the file system allows it, so that not
  // even a kill that no program can catch leaves a temporary file behind.
  int fd = openTemp(t, false);
  if (fd < 0) {
    signalsHold();
    fd = openTemp(t, true);
    signalsRelease();
    if (fd < 0) return -1;
  }
  if (!takeOver(t, fd)) {
    abandonTemp(fd);
    return -1;
  }
  return fd;
}

bool targetCommit(const FileTarget* t, int fd) {
  if (fsync(fd) != 0) return abandonTemp(fd);
  signalsHold();
  if (pendingTemp[0] == '\0' && !nameTemp(t, fd)) {
    // The system keeps this one unnamed: its bytes go to a named one.
    int named = openTemp(t, true);
    signalsRelease();
    bool ok = named >= 0 && takeOver(t, named) && copyAll(fd, named) && fsync(named) == 0;
    int saved = errno;
    close(fd);
    errno = saved;
    if (named < 0) return false;
    fd = named;
    if (!ok) return abandonTemp(fd);
    signalsHold();
  }
  bool ok = rename(pendingTemp, t->path) == 0;
  if (ok)
    pendingTemp[0] = '\0';
  else
    dropPendingTemp();
  signalsRelease();
  return closeKeepingError(fd, ok);
}

bool targetPrepare(FileTarget* t, const char* name) {
  int missing;
  if (!followLinks(name, t->path, &t->old, &missing)) return false;
  char dir[kTargetPathCapacity];
  directoryOf(t->path, dir, sizeof dir);
  bool dirWritable = faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) == 0;
  t->exists = missing == 0;
  if (!t->exists) {
    errno = missing;
    if (errno != ENOENT) return false;
    t->inPlace = false;
    if (!dirWritable) return false;
    return true;
  }
  if (S_ISDIR(t->old.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (faccessat(AT_FDCWD, t->path, W_OK, AT_EACCESS) != 0) return false;
  // A writable file in a directory that takes no new file is still
  // written, in place.
  t->inPlace = !S_ISREG(t->old.st_mode) || t->old.st_nlink > 1 || !dirWritable;
  return true;
}

bool targetWrite(const FileTarget* t, const void* bytes, std::size_t n) {
  const unsigned char* p = (const unsigned char*)bytes;
  return t->inPlace ? writeInPlace(t, p, n) : replace(t, p, n);
}

void targetRefuseForTests(TargetRefusal what) { refusal = what; }

bool isSameFile(const struct stat* st, const char* name) {
  struct stat other;
  return stat(name, &other) == 0 && other.st_dev == st->st_dev && other.st_ino == st->st_ino;
}
