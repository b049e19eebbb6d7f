#include "runtime/wait.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/exit.h"
#include "runtime/signals.h"

namespace {
struct Console {
  void (*flush)();
  void (*endLine)();
};

// The signal path ends the line a signal cut short (waitCheckSignals).
Console console;

// poll() that an ending signal ends: the signals are let through only
// inside ppoll, so one that came just before is acted on at once.
int breakablePoll(struct pollfd* fds, nfds_t count, int ms) {
  if (console.flush) console.flush();
  waitCheckSignals();
  struct timespec limit = {ms / 1000, (long)(ms % 1000) * 1000000L};
  int r = ppoll(fds, count, ms < 0 ? nullptr : &limit, signalsWaitMask());
  int savedErrno = errno;
  waitCheckSignals();
  errno = savedErrno;
  return r;
}

// Waits until fd is ready for events. A signal that only interrupts the
// wait (Ctrl-Z and fg, SIGCONT) must not lead on into a read or write that
// blocks with the ending signals held.
void awaitReady(int fd, short events) {
  struct pollfd p = {fd, events, 0};
  while (breakablePoll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}
}  // namespace

void waitSetConsole(void (*flush)(), void (*endLine)()) {
  console.flush = flush;
  console.endLine = endLine;
}

void waitCheckSignals() {
  if (programExiting()) return;
  int sig = signalsTakeEnding();
  if (sig) waitEndBySignal(sig);
}

void waitEndBySignal(int sig) {
  if (console.endLine) console.endLine();
  programEndBySignal(sig);
}

void waitFlushConsole() {
  if (console.flush) console.flush();
}

void waitPause(int ms) { breakablePoll(nullptr, 0, ms); }

int waitPoll(int fd, short events, int ms, short* revents) {
  struct pollfd p = {fd, events, 0};
  int r = breakablePoll(&p, 1, ms);
  *revents = p.revents;
  return r;
}

long waitRead(int fd, void* into, std::size_t n, bool mayWait) {
  for (;;) {
    if (mayWait) awaitReady(fd, POLLIN);
    ssize_t got = read(fd, into, n);
    int savedErrno = errno;
    waitCheckSignals();
    if (got < 0 && (savedErrno == EINTR || (mayWait && savedErrno == EAGAIN))) continue;
    errno = savedErrno;
    return (long)got;
  }
}

bool waitWriteAll(int fd, const void* bytes, std::size_t n, bool mayWait) {
  const unsigned char* p = (const unsigned char*)bytes;
  while (n > 0) {
    std::size_t chunk = n;
    if (mayWait) {
      awaitReady(fd, POLLOUT);
      if (chunk > PIPE_BUF) chunk = PIPE_BUF;  // what a ready pipe takes without waiting
    }
    ssize_t done = write(fd, p, chunk);
    int savedErrno = errno;
    waitCheckSignals();
    if (done < 0 && (savedErrno == EINTR || (mayWait && savedErrno == EAGAIN))) continue;
    if (done <= 0) {
      errno = done < 0 ? savedErrno : EIO;
      return false;
    }
    p += done;
    n -= (std::size_t)done;
  }
  return true;
}

long waitClockMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}
