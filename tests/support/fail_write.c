/* A preload library that makes writes to one file fail, for tests of what
 * a failed write leaves behind. Set in the environment:
 *   FAIL_WRITE_FILE   the file (by its device and inode, so any link to it)
 *   FAIL_WRITE_AFTER  bytes that still go through first (default 0); a
 *                     write that crosses the mark is cut short there
 *   FAIL_WRITE_COUNT  how many writes then fail with EIO (default 1); the
 *                     later ones go through again
 * write, pwrite and pwrite64 are wrapped; nothing else is changed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static int known;
static dev_t device;
static ino_t inode;
static long long through;
static long failures;

static long long setting(const char* name, long long otherwise) {
  const char* value = getenv(name);
  return value && *value ? atoll(value) : otherwise;
}

/* Whether fd is the chosen file; the file is looked up at the first write
 * after it exists. */
static int chosen(int fd) {
  struct stat st;
  if (!known) {
    const char* name = getenv("FAIL_WRITE_FILE");
    if (!name || stat(name, &st) != 0) return 0;
    device = st.st_dev;
    inode = st.st_ino;
    through = setting("FAIL_WRITE_AFTER", 0);
    failures = (long)setting("FAIL_WRITE_COUNT", 1);
    known = 1;
  }
  return failures > 0 && fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

/* How many of n bytes may go now; -1 for a write that fails. */
static ssize_t admit(int fd, size_t n) {
  if (!chosen(fd)) return (ssize_t)n;
  if (through >= (long long)n) {
    through -= (long long)n;
    return (ssize_t)n;
  }
  if (through > 0) {
    ssize_t part = (ssize_t)through;
    through = 0;
    return part;
  }
  failures--;
  errno = EIO;
  return -1;
}

ssize_t write(int fd, const void* bytes, size_t n) {
  static ssize_t (*next)(int, const void*, size_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  ssize_t go = admit(fd, n);
  return go < 0 ? -1 : next(fd, bytes, (size_t)go);
}

ssize_t pwrite(int fd, const void* bytes, size_t n, off_t at) {
  static ssize_t (*next)(int, const void*, size_t, off_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  ssize_t go = admit(fd, n);
  return go < 0 ? -1 : next(fd, bytes, (size_t)go, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t n, off64_t at) {
  static ssize_t (*next)(int, const void*, size_t, off64_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
  ssize_t go = admit(fd, n);
  return go < 0 ? -1 : next(fd, bytes, (size_t)go, at);
}
