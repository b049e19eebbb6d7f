#include "runtime/term.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "runtime/exit.h"

namespace {
std::FILE* output = nullptr;  // nullptr: stdout
int outputIsTerminal = -1;    // -1: not looked at yet
const char* script = nullptr;
std::size_t scriptLeft = 0;

// The break key. breakBlocked: SIGINT is caught and kept blocked outside
// the waits; waitMask is the mask inside them.
volatile sig_atomic_t breakPending = 0;
bool breakBlocked = false;
sigset_t breakSet;
sigset_t waitMask;

// The terminal: the user's settings and the key mode made from them.
volatile sig_atomic_t rawSet = 0;
bool rawTried = false;
struct termios saved;
struct termios keyMode;

// Signals that end the program; each is re-raised after the cleanups so
// that the shell sees it.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

bool isForeground() { return tcgetpgrp(0) == getpgrp(); }

void restoreTerminal() {
  if (rawSet) {
    tcsetattr(0, TCSANOW, &saved);
    rawSet = 0;
  }
}

void raiseDefault(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}

void onBreak(int) { breakPending = 1; }

void onFatal(int sig) {
  exitRunCleanups();
  raiseDefault(sig);
  _exit(128 + sig);  // only if the signal could not end the program
}

// Ctrl-Z: the user's settings while stopped, the key mode again after.
void onStop(int sig) {
  int savedErrno = errno;
  bool wasRaw = rawSet;
  if (wasRaw) tcsetattr(0, TCSANOW, &saved);
  raiseDefault(sig);
  // Running again (the handler is back as soon as it returns).
  struct sigaction sa = {};
  sa.sa_handler = onStop;
  sigfillset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  if (wasRaw && isForeground()) tcsetattr(0, TCSANOW, &keyMode);
  errno = savedErrno;
}

// Continued after a stop that could not be caught, or brought to the
// foreground after running in the background.
void onContinue(int) {
  int savedErrno = errno;
  if (rawSet && isForeground()) tcsetattr(0, TCSANOW, &keyMode);
  errno = savedErrno;
}

// Installs handler for sig unless the program was started with it ignored.
void catchSignal(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigfillset(&sa.sa_mask);  // no handler interrupts another
  sa.sa_flags = 0;          // no SA_RESTART: a blocked call returns EINTR
  sigaction(sig, &sa, nullptr);
}

void setRaw() {
  rawTried = true;
  if (!isatty(0) || tcgetattr(0, &saved) != 0) return;
  keyMode = saved;
  keyMode.c_lflag &= ~(ICANON | ECHO);
  keyMode.c_lflag |= ISIG;
  keyMode.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  exitAddCleanup(restoreTerminal);
  catchSignal(SIGTSTP, onStop);
  catchSignal(SIGCONT, onContinue);
  if (tcsetattr(0, TCSANOW, &keyMode) == 0) rawSet = 1;
}

bool breakArrived() {
  if (breakPending) return true;
  if (!breakBlocked) return false;
  sigset_t pending;
  if (sigpending(&pending) != 0 || !sigismember(&pending, SIGINT)) return false;
  struct timespec none = {0, 0};
  sigtimedwait(&breakSet, nullptr, &none);  // taken, so a test's next run starts clean
  return true;
}

// poll() in which Ctrl-C ends the program: SIGINT is let through only
// inside ppoll, so one that came just before is acted on at once.
int breakablePoll(struct pollfd* fds, nfds_t count, int ms) {
  termFlush();
  termCheckBreak();
  struct timespec limit = {ms / 1000, (long)(ms % 1000) * 1000000L};
  int r = ppoll(fds, count, ms < 0 ? nullptr : &limit, breakBlocked ? &waitMask : nullptr);
  int savedErrno = errno;
  termCheckBreak();
  errno = savedErrno;
  return r;
}
}  // namespace

void termStart() {
  exitAddStep(termFlush);
  // The handlers go in while the signals wait; one the program was started
  // with ignored is set back to ignored before it could be taken (which
  // discards it if it came meanwhile).
  sigset_t caught, started;
  sigemptyset(&caught);
  sigaddset(&caught, SIGINT);
  for (int sig : kFatalSignals) sigaddset(&caught, sig);
  sigprocmask(SIG_BLOCK, &caught, &started);
  struct sigaction sa = {}, was;
  sigfillset(&sa.sa_mask);  // no handler interrupts another
  sa.sa_flags = 0;          // no SA_RESTART: a blocked call returns EINTR
  sa.sa_handler = onBreak;
  bool installed = sigaction(SIGINT, &sa, &was) == 0;
  bool breakCaught = installed && was.sa_handler != SIG_IGN;
  if (installed && !breakCaught) sigaction(SIGINT, &was, nullptr);
  sa.sa_handler = onFatal;
  for (int sig : kFatalSignals)
    if (sigaction(sig, &sa, &was) == 0 && was.sa_handler == SIG_IGN) sigaction(sig, &was, nullptr);
  // SIGINT stays blocked outside the waits; inside them the mask is the
  // one the program started with, less SIGINT.
  waitMask = started;
  sigdelset(&waitMask, SIGINT);
  sigset_t now = started;
  if (breakCaught) {
    sigemptyset(&breakSet);
    sigaddset(&breakSet, SIGINT);
    sigaddset(&now, SIGINT);
    breakBlocked = true;
  }
  sigprocmask(SIG_SETMASK, &now, nullptr);
  // A write past the file-size limit fails with EFBIG and is reported as
  // the write error it is, instead of ending the program unannounced.
  signal(SIGXFSZ, SIG_IGN);
}

void termCheckBreak() {
  if (!breakArrived()) return;
  breakPending = 0;
  termWriteByte('\r');
  termWriteByte('\n');
  programExit(130);
}

int termReadByte() {
  if (script) {
    termFlush();
    if (scriptLeft == 0) return -1;
    scriptLeft--;
    return (unsigned char)*script++;
  }
  if (!rawTried) setRaw();  // before the prompt shows: no key meets the old mode
  unsigned char c;
  return termRead(0, &c, 1, true) == 1 ? c : -1;  // the wait flushes the prompt
}

void termWriteByte(int c) {
  if (breakPending) termCheckBreak();
  std::FILE* out = output ? output : stdout;
  c &= 0xFF;
  if (outputIsTerminal < 0) outputIsTerminal = !output && isatty(1);
  if (outputIsTerminal && (c == 0x1B || c == 0x9B)) {
    std::fputs(c == 0x1B ? "^[" : "\\x9B", out);
    return;
  }
  std::putc(c, out);
}

void termFlush() { std::fflush(output ? output : stdout); }

void termSetOutput(std::FILE* out) {
  output = out;
  outputIsTerminal = -1;
  exitAddStep(termFlush);
}

void termSetScript(const char* bytes, std::size_t length) {
  script = bytes;
  scriptLeft = bytes ? length : 0;
}

void termPause(int ms) { breakablePoll(nullptr, 0, ms); }

int termPollFd(int fd, short events, int ms, short* revents) {
  struct pollfd p = {fd, events, 0};
  int r = breakablePoll(&p, 1, ms);
  *revents = p.revents;
  return r;
}

long termRead(int fd, void* into, std::size_t n, bool mayWait) {
  for (;;) {
    if (mayWait) {
      short events;
      termPollFd(fd, POLLIN, -1, &events);
    }
    ssize_t got = read(fd, into, n);
    int savedErrno = errno;
    termCheckBreak();
    if (got < 0 && (savedErrno == EINTR || (mayWait && savedErrno == EAGAIN))) continue;
    errno = savedErrno;
    return (long)got;
  }
}

bool termWriteAll(int fd, const void* bytes, std::size_t n, bool mayWait) {
  const unsigned char* p = (const unsigned char*)bytes;
  while (n > 0) {
    std::size_t chunk = n;
    if (mayWait) {
      short events;
      termPollFd(fd, POLLOUT, -1, &events);
      if (chunk > PIPE_BUF) chunk = PIPE_BUF;  // what a ready pipe takes without waiting
    }
    ssize_t done = write(fd, p, chunk);
    int savedErrno = errno;
    termCheckBreak();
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

namespace {
sigset_t fatalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFatalSignals) sigaddset(&set, sig);
  return set;
}
}  // namespace

void termHoldSignals() {
  sigset_t set = fatalSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void termReleaseSignals() {
  sigset_t set = fatalSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool termIsTerminal() { return isatty(0) != 0; }
