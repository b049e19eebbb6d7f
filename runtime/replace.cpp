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
#include <new>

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

// A regular file that must keep its inode, written under its lock:
// nothing is written unless the room is sure; the old bytes are kept until
// the new ones are on the disk, and put back (the size too) when that
// fails. The new size is set right after the new bytes, so that the file
// is never a shorter text followed by old bytes for longer than the
// writing takes.
struct InPlace {
  int fd = -1;
  struct stat st;  // as it was, read under the lock
  Bytes old;
};

// Opens and locks the file, makes room for n bytes and reads the old
// ones; false, with errno set and nothing held, when that cannot be.
bool inPlaceBegin(FileTarget* t, std::size_t n, InPlace* w) {
  w->fd = open(t->path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (w->fd < 0) return false;
  // The size and the bytes that an undo puts back are those read under the
  // lock, never another run's.
  bool ok = lockTake(w->fd, LockKind::kExclusive, t->lock) && fstat(w->fd, &w->st) == 0 &&
            makeRoom(w->fd, w->st, n);
  std::size_t oldSize = ok ? (std::size_t)w->st.st_size : 0;
  if (ok && (!bytesReserve(&w->old, oldSize) || !readAt(w->fd, w->old.data, oldSize, 0))) {
    int why = w->old.capacity >= oldSize ? errno : ENOMEM;
    cutToOldEnd(w->fd, w->st);
    errno = why;
    ok = false;
  }
  if (ok) {
    w->old.size = oldSize;
    return true;
  }
  bytesFree(&w->old);
  closeKeepingError(w->fd, false);
  w->fd = -1;
  return false;
}

// The old bytes and size back on the disk; false, with errno set, when
// they could not go.
bool inPlaceTakeBack(InPlace* w) {
  errno = 0;
  if (writeAt(w->fd, w->old.data, w->old.size, 0) && ftruncate(w->fd, w->st.st_size) == 0 &&
      fsync(w->fd) == 0)
    return true;
  if (errno == 0) errno = EIO;
  return false;
}

// The new bytes on the disk, called with the signals held; a write that
// fails is undone (undoError when that fails too).
bool inPlacePut(FileTarget* t, InPlace* w, const unsigned char* bytes, std::size_t n) {
  std::size_t oldSize = (std::size_t)w->st.st_size;
  bool ok = writeAt(w->fd, bytes, n, 0) && (n >= oldSize || ftruncate(w->fd, (off_t)n) == 0) &&
            fsync(w->fd) == 0;
  if (!ok) {
    int why = errno;
    if (!inPlaceTakeBack(w)) t->undoError = errno;
    errno = why;
  }
  return ok;
}

// Nothing written: the room made is given back, and the file closed.
void inPlaceAbandon(InPlace* w) {
  if (w->fd < 0) return;
  cutToOldEnd(w->fd, w->st);
  close(w->fd);
  w->fd = -1;
  bytesFree(&w->old);
}

// Closes the file, which gives its lock back. After the new bytes are on
// the disk a close that fails is closeError, and the write stands.
bool inPlaceEnd(FileTarget* t, InPlace* w, bool written) {
  bytesFree(&w->old);
  int fd = w->fd;
  w->fd = -1;
  if (!written) return closeKeepingError(fd, false);
  if (close(fd) != 0) t->closeError = errno;
  return true;
}

bool writeRegularInPlace(FileTarget* t, const unsigned char* bytes, std::size_t n) {
  InPlace w;
  if (!inPlaceBegin(t, n, &w)) return false;
  signalsHold();
  // The commit point: a signal that came so far ends the run with the file
  // as it was.
  if (int sig = signalsTakeEnding()) {
    inPlaceAbandon(&w);
    signalsRelease();
    waitEndBySignal(sig);
  }
  bool ok = inPlacePut(t, &w, bytes, n);
  signalsRelease();
  return inPlaceEnd(t, &w, ok);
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

// Creates the temporary file beside t's under name (kTargetPathCapacity
// bytes); -1 when it cannot. Called with the ending signals held back.
int createTemp(const FileTarget* t, char* name) {
  if (!tempTemplate(t->path, name)) return -1;
  int fd = mkostemps(name, 0, O_CLOEXEC);
  if (fd < 0) name[0] = '\0';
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
  int fd = createTemp(t, pendingTemp);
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

// The temporaries of several files written as one, while they have names,
// for the end of the program to remove; changed only while the ending
// signals are held back.
struct PendingSet {
  char (*names)[kTargetPathCapacity];
  int count;
};
PendingSet pendingSet;

void removePendingSet() {
  for (int i = 0; i < pendingSet.count; i++)
    if (pendingSet.names[i][0] != '\0') unlink(pendingSet.names[i]);
}

// A file of a set on its way: one written in place opened, locked and its
// old bytes read; whether its temporary holds the old file, after an
// exchange.
struct Staged {
  InPlace inPlace;
  bool exchanged = false;
};

// The new bytes in a temporary beside the file, flushed to the disk and
// closed.
bool stageTemp(const FileTarget* t, char* name, const Bytes& bytes) {
  signalsHold();
  int fd = createTemp(t, name);
  signalsRelease();
  if (fd < 0) return false;
  bool ok = takeOver(t, fd) && waitWriteAll(fd, bytes.data, bytes.size, false) && fsync(fd) == 0;
  return closeKeepingError(fd, ok);
}

// The staged file in its place: written in place, or its temporary renamed
// over it, exchanged with the old file where the system can, so that the
// old one could come back.
bool putStaged(FileTarget* t, char* name, Staged* s, const Bytes& bytes) {
  if (t->inPlace) return inPlacePut(t, &s->inPlace, bytes.data, bytes.size);
  if (t->exists && renameat2(AT_FDCWD, name, AT_FDCWD, t->path, RENAME_EXCHANGE) == 0) {
    s->exchanged = true;
    return true;
  }
  if (rename(name, t->path) != 0) return false;
  name[0] = '\0';
  return true;
}

// Undoes putStaged; false, with errno set, when the old file cannot come
// back (it was renamed over where nothing could be exchanged).
bool takeBack(FileTarget* t, char* name, Staged* s) {
  if (t->inPlace) return inPlaceTakeBack(&s->inPlace);
  if (s->exchanged) return renameat2(AT_FDCWD, name, AT_FDCWD, t->path, RENAME_EXCHANGE) == 0;
  if (!t->exists) return unlink(t->path) == 0;
  errno = ENOTSUP;
  return false;
}

bool isDevice(const FileTarget& t) { return t.inPlace && !S_ISREG(t.old.st_mode); }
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
  uid_t me = geteuid();
  bool owned = me == 0 || t->old.st_uid == me;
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

bool targetsWrite(FileTarget* targets, const Bytes* contents, int n, int* failed) {
  *failed = 0;
  using Name = char[kTargetPathCapacity];
  Name* names = (Name*)std::calloc((std::size_t)n, sizeof(Name));
  Staged* staged = new (std::nothrow) Staged[n];
  bool ok = names && staged;
  if (!ok) errno = ENOMEM;
  if (ok) {
    signalsAddCleanup(removePendingSet);
    signalsHold();
    pendingSet = PendingSet{names, n};
    signalsRelease();
  }
  // Every file made ready, none changed yet: a signal meanwhile ends the
  // run with them all as they were.
  for (int i = 0; ok && i < n; i++) {
    FileTarget* t = &targets[i];
    t->undoError = t->closeError = 0;
    *failed = i;
    if (!t->inPlace)
      ok = stageTemp(t, names[i], contents[i]);
    else if (!isDevice(*t))
      ok = inPlaceBegin(t, contents[i].size, &staged[i].inPlace);
  }
  // A FIFO or a device takes its bytes once, and nothing takes them back.
  for (int i = 0; ok && i < n; i++) {
    *failed = i;
    if (isDevice(targets[i])) ok = writeDevice(&targets[i], contents[i].data, contents[i].size);
  }
  // The commit point, then the files in place, in order, with nothing
  // acted on between the first and the last; where one cannot be, those
  // before it go back.
  int sig = 0, put = 0;
  if (ok) {
    signalsHold();
    sig = signalsTakeEnding();
    while (!sig && ok && put < n) {
      *failed = put;
      FileTarget* t = &targets[put];
      if (!isDevice(*t)) ok = putStaged(t, names[put], &staged[put], contents[put]);
      if (ok) put++;
    }
    if (!ok) {
      int why = errno;
      for (int j = put - 1; j >= 0; j--)
        if (!isDevice(targets[j]) && !takeBack(&targets[j], names[j], &staged[j]))
          targets[j].undoError = errno ? errno : EIO;
      errno = why;
    }
    signalsRelease();
  }
  int why = errno;
  bool done = ok && !sig;
  for (int i = 0; staged && i < n; i++) {
    if (staged[i].inPlace.fd < 0) continue;
    if (done)
      inPlaceEnd(&targets[i], &staged[i].inPlace, true);
    else
      inPlaceAbandon(&staged[i].inPlace);
  }
  // What the temporaries hold now is not wanted: the new files that did
  // not go in place, or the old ones exchanged for the new.
  signalsHold();
  for (int i = 0; names && i < n; i++)
    if (names[i][0] != '\0') unlink(names[i]);
  pendingSet = PendingSet{nullptr, 0};
  signalsRelease();
  std::free(names);
  delete[] staged;
  // Before the first file went in place, every one stays as it was.
  if (sig) waitEndBySignal(sig);
  errno = why;
  return done;
}
