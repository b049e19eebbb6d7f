#include "runtime/lock.h"

#include <sys/file.h>

#include <cerrno>

#include "runtime/wait.h"

namespace {
// How often a lock that another run holds is tried again: soon at first,
// as a write in place holds one for milliseconds, then less often.
constexpr int kFirstRetryMs = 1;
constexpr int kRetryMs = 20;

// Whether flock's failure means that the file system keeps no locks.
bool noLocksHere(int why) { return why == ENOLCK || why == EOPNOTSUPP || why == ENOSYS; }
}  // namespace

bool lockTake(int fd, LockKind kind, const LockWait& wait) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  bool waited = false;
  long giveUpAt = 0;
  int pause = kFirstRetryMs;
  for (;;) {
    if (flock(fd, operation) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return noLocksHere(errno);
    long now = waitClockMs();
    if (!waited) {
      waited = true;
      giveUpAt = now + wait.boundMs;
      if (wait.waiting) wait.waiting(wait.name);
    }
    int ms = pause;
    if (wait.boundMs > 0) {
      if (now >= giveUpAt) {
        errno = EWOULDBLOCK;
        return false;
      }
      if (giveUpAt - now < ms) ms = (int)(giveUpAt - now);
    }
    waitPause(ms);
    if (pause < kRetryMs) pause = pause * 2 < kRetryMs ? pause * 2 : kRetryMs;
  }
}
